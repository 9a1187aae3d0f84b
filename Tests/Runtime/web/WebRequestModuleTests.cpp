/*
 * Runs the web request module through start, engine event, update and shutdown, and checks what
 * each step leaves in the process-wide state. Initialize only registers handlers; the graphics
 * event makes the job queue, and shutdown removes it and ends running transfers. The shutting-down
 * flag and player loop slot 10 outlive a shutdown, so each test resets both by hand.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/shell/WebConnection.h"
#include "Runtime/web/WWW.h"
#include "Runtime/web/WebRequestModule.h"
#include "Tests/Runtime/web/LoopbackServer.h"

TEST(WebRequestModule, JobQueueLivesFromGraphicsStartToShutdown)
{
    // Only the module listens to the event while the test raises it.
    CallbackArray& event = GetGlobalCallbacks().initializedEngineGraphics;
    // A copy, so the other listeners can be put back at the end.
    const CallbackArray others = event;
    event = CallbackArray();
    WebRequestModuleInitialize();
    EXPECT_EQ(nullptr, GetWebRequestJobQueue());
    EXPECT_EQ(&UpdateWebRequests, GetPlayerLoopCallbacks().slots[10]);
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    JobSystem* queue = GetWebRequestJobQueue();
    ASSERT_NE(nullptr, queue);
    EXPECT_STREQ("NorvaWebRequestJobs", queue->GetQueueName());
    EXPECT_EQ(16u, queue->GetWorkerCount());
    // A second event makes no second queue.
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    EXPECT_EQ(queue, GetWebRequestJobQueue());
    UpdateWebRequests();
    WebRequestModuleShutdown();
    EXPECT_EQ(nullptr, GetWebRequestJobQueue());
    // Unregistered: the event no longer makes one.
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    EXPECT_EQ(nullptr, GetWebRequestJobQueue());
    SetPlayerLoopSlot(10, nullptr);
    SetWebRequestsShuttingDown(false);
    event = others;
}

TEST(WebRequestModule, ShutdownEndsTheTransfersStillRunning)
{
    LoopbackServer server;
    WebRequestModuleInitialize();
    WWW* www = CreateWWW(server.Url("/slow?ms=20000").c_str(), nullptr, -1, {}, false, 0, 0, 0);
    // Without this wait the shutdown could come before the transfer had reached the server, and
    // the test would not cover a running one.
    ASSERT_TRUE(server.WaitForRequest("/slow", 10.0));
    const auto before = std::chrono::steady_clock::now();
    WebRequestModuleShutdown();
    www->BlockUntilDone();
    // The server holds its answer for 20 seconds, so finishing within 5 shows the transfer was cut
    // off, not completed.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ("The web request ended: the engine is shutting down", www->GetError());
    www->Release();

    // A request made after the shutdown ends at once; a new start lets them run.
    WWW* late = CreateWWW(server.Url("/ok").c_str(), nullptr, -1, {}, false, 0, 0, 0);
    late->BlockUntilDone();
    EXPECT_EQ("The web request ended: the engine is shutting down", late->GetError());
    late->Release();
    WebRequestModuleInitialize();
    EXPECT_FALSE(AreWebRequestsShuttingDown());
    WebRequestModuleShutdown();
    // The second shutdown raised the flag again; left up, it would end the requests of later
    // tests.
    SetWebRequestsShuttingDown(false);
    SetPlayerLoopSlot(10, nullptr);
}
