#include <gtest/gtest.h>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/web/WebRequestModule.h"

TEST(WebRequestModule, JobQueueLivesFromGraphicsStartToShutdown)
{
    // Only the module listens to the event while the test raises it.
    CallbackArray& event = GetGlobalCallbacks().initializedEngineGraphics;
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
    event = others;
}
