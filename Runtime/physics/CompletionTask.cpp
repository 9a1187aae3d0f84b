/*
 * Marks the end of a simulation step with one atomic flag: Prepare clears it, release sets it on
 * whichever thread finishes the task, and Wait runs other jobs, or yields, until it reads the flag
 * as set.
 */
#include "Runtime/physics/CompletionTask.h"

#include <thread>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/JobSystem.h"

void CompletionTask::Prepare(physx::PxTaskManager& taskManager, physx::PxScene* scene)
{
    setContinuation(taskManager, nullptr);
    m_Scene = scene;
    m_Done.store(false, std::memory_order_release);
}

void CompletionTask::Init(physx::PxScene& scene)
{
    Prepare(*scene.getTaskManager(), &scene);
}

void CompletionTask::run()
{
}

void CompletionTask::release()
{
    // Must come before the flag, because it still reads the task's own fields.
    physx::PxLightCpuTask::release();
    m_Done.store(true, std::memory_order_release);
}

void CompletionTask::Wait()
{
    // Never prepared, it can never run: waiting would hang the main thread.
    if (mTm == nullptr && !IsDone())
    {
        ErrorString("Waiting on a completion task that was never prepared");
        return;
    }
    while (!IsDone())
    {
        if (!JobSystem::ExecuteOneJob())
            std::this_thread::yield();
    }
}
