#pragma once
// The task the physics glue hands the kit as the end of a simulation step:
// its only work is to say the step is done, while the main thread waits
// helping the job system. The physics glue owns the one instance.
#include <atomic>

#include "Platform/PhysicsKit/PxTask.h"

namespace physx
{
class PxScene;
}

class CompletionTask : public physx::PxLightCpuTask
{
public:
    CompletionTask() = default;
    ~CompletionTask() override = default;

    // For the step about to start: one reference (the caller removes it
    // once the kit has the task), no continuation, not done.
    void Prepare(physx::PxTaskManager& taskManager, physx::PxScene* scene);
    // The same for a step of that scene, under the scene's task manager.
    void Init(physx::PxScene& scene);
    // Runs on whichever job thread the kit picked; its only work is done by
    // release, which follows it there.
    void run() override;
    // Sets done once the job is through with the task: the waiter may then
    // prepare it for the next step while nothing else touches it.
    void release() override;
    const char* getName() const override { return "Completion Task"; }
    // Returns once the task has run, running pending jobs meanwhile. Only
    // after the start and the removal of the first reference: a task still
    // holding it never runs.
    void Wait();

    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    // Written by a job thread and read by the waiting one.
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};
