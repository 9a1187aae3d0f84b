#include "Runtime/web/WebRequestModule.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/shell/WebConnection.h"
#include "Runtime/web/WWWConnection.h"
#include "Runtime/web/WebHandlers.h"

namespace
{
constexpr int kWebRequestPumpSlot = 10;

JobSystem* s_JobQueue = nullptr;
bool s_Registered = false;
std::mutex s_ListLock;
// Requests the module tracks as running; nothing registers one here, and
// the shutdown aborts whatever is listed.
std::vector<WWWConnection*> s_RunningRequests;
// Script download handlers streaming to script objects; nothing makes one
// yet, so the pump walks an empty list.
std::vector<DownloadHandler*> s_ScriptHandlers;

void OnListOne() {}

void OnGraphicsInitialized()
{
    if (s_JobQueue == nullptr)
        s_JobQueue = CreateJobQueue(kJobQueueWebRequests);
}
} // namespace

void WebRequestModuleInitialize()
{
    if (s_Registered)
        return;
    s_Registered = true;
    SetWebRequestsShuttingDown(false);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.registeredNeverInvoked1.Register(&OnListOne);
    callbacks.initializedEngineGraphics.Register(&OnGraphicsInitialized);
    SetPlayerLoopSlot(kWebRequestPumpSlot, &UpdateWebRequests);
}

void WebRequestModuleShutdown()
{
    if (!s_Registered)
        return;
    // Transfers still running end now, so a request released during the
    // rest of the shutdown does not wait for its server.
    SetWebRequestsShuttingDown(true);
    {
        std::lock_guard<std::mutex> lock(s_ListLock);
        for (WWWConnection* connection : s_RunningRequests)
            connection->Abort();
        s_RunningRequests.clear();
    }
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.registeredNeverInvoked1.Unregister(&OnListOne);
    callbacks.initializedEngineGraphics.Unregister(&OnGraphicsInitialized);
    DestroyJobQueue(kJobQueueWebRequests, s_JobQueue);
    s_JobQueue = nullptr;
    s_Registered = false;
}

JobSystem* GetWebRequestJobQueue()
{
    return s_JobQueue;
}

void UpdateWebRequests()
{
    std::lock_guard<std::mutex> lock(s_ListLock);
    // Handlers that finished or failed leave the list; the others keep
    // their place until their data is delivered.
    s_ScriptHandlers.erase(std::remove_if(s_ScriptHandlers.begin(), s_ScriptHandlers.end(),
                                          [](DownloadHandler* handler) { return handler->IsDone() || !handler->HasScriptReceiver(); }),
                           s_ScriptHandlers.end());
}

