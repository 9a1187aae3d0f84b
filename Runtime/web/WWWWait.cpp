/*
 * Polls a web request through the delayed-call manager until it is done, then calls back. One heap
 * record travels through all the passes: StepWait queues it again or runs the callback, and
 * EndWait frees it. The record stores the behaviour's ID, not its pointer.
 */
#include "Runtime/web/WWWWait.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/web/WWW.h"

namespace
{
// The pass after the scripts' Update, not before the next frame.
constexpr int32_t kWaitMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

struct WWWWait
{
    WWW* www;
    int (*callback)(Object*, void*);
    InstanceID behaviourID;
    void* userData;
    void (*cleanup)(void*);
};

void EndWait(void* data)
{
    // The reference goes before the cleanup runs, and that may delete the request, so a cleanup
    // that touches the request needs a reference of its own.
    WWWWait* wait = static_cast<WWWWait*>(data);
    if (wait->www != nullptr)
        wait->www->Release();
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    delete wait;
}

int StepWait(Object* behaviour, void* data)
{
    WWWWait* wait = static_cast<WWWWait*>(data);
    if (wait->www != nullptr && !wait->www->IsDone())
    {
        // Looked at again in the next frame; the same record keeps its
        // reference and its cleanup.
        if (DelayedCallManager* delayed = GetDelayedCallManager())
        {
            delayed->CallDelayed(&StepWait, wait->behaviourID, wait, &EndWait, kWaitMode);
            // 0 is returned just when the record was queued again: ending the wait now would free
            // a record the new call still uses. A null www counts as done, so the callback runs at
            // the first look.
            return 0;
        }
        return 1;
    }
    wait->callback(behaviour, wait->userData);
    return 1;
}

bool WaitsWith(void* data, void* userData)
{
    return static_cast<WWWWait*>(data)->userData == userData;
}
} // namespace

void WaitForWWW(WWW* www, int (*callback)(Object*, void*), Object* behaviour, void* userData, void (*cleanup)(void*))
{
    if (www != nullptr)
        www->Retain();
    WWWWait* wait = new WWWWait{www, callback, behaviour != nullptr ? behaviour->GetInstanceID() : kInstanceIDNone, userData, cleanup};
    DelayedCallManager* delayed = GetDelayedCallManager();
    if (delayed == nullptr)
    {
        ErrorString("Waiting for a web request needs the delayed-call manager; the wait ends.");
        // Ending through EndWait gives back the reference and runs the cleanup here too, so
        // userData may already be gone when WaitForWWW returns.
        EndWait(wait);
        return;
    }
    delayed->CallDelayed(&StepWait, wait->behaviourID, wait, &EndWait, kWaitMode);
}

bool CancelWaitForWWW(InstanceID behaviourID, void* userData)
{
    // StepWait is the function matched, so WaitsWith can rely on the data being a WWWWait record.
    DelayedCallManager* delayed = GetDelayedCallManager();
    if (delayed == nullptr || !delayed->HasDelayedCall(behaviourID, &StepWait, &WaitsWith, userData))
        return false;
    delayed->CancelCallDelayed(behaviourID, &StepWait, &WaitsWith, userData);
    return true;
}
