// The physics step's completion task: it runs once the kit's last
// reference is gone, and the waiting thread helps the job system until then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/physics/CompletionTask.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Runs ready tasks as jobs, as the physics glue's dispatcher does: the kit
// tracks completion through references. A task's job still releases it
// after the run that sets it done, so the manager - declared after the
// task - waits for its jobs before the task goes away.
class JobTaskManager : public physx::PxTaskManager
{
public:
    ~JobTaskManager() override
    {
        for (int i = 0; i < submitted.load(); ++i)
            SyncJobFence(m_Fences[i]);
    }
    void submitTask(physx::PxBaseTask& task) override
    {
        const int index = submitted.fetch_add(1);
        ASSERT_LT(index, kMaxTasks);
        ScheduleJob(m_Fences[index], &RunTask, &task);
    }
    static void RunTask(void* data)
    {
        auto* task = static_cast<physx::PxBaseTask*>(data);
        task->run();
        task->release();
    }
    std::atomic<int> submitted{0};

private:
    static constexpr int kMaxTasks = 4;
    JobFence m_Fences[kMaxTasks];
};

struct JobsScope
{
    JobsScope()
    {
        if (GetJobSystem() == nullptr)
        {
            CreateJobSystem();
            owns = true;
        }
    }
    ~JobsScope()
    {
        if (owns)
            DestroyJobSystem();
    }
    bool owns = false;
};

// A step task of the kit: holds a reference on the completion task until it
// has finished on a job thread.
void StepTask(void* data)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    static_cast<CompletionTask*>(data)->removeReference();
}
} // namespace

TEST(CompletionTask, AStepFinishedBeforeTheFirstReferenceGoesRunsItAtOnce)
{
    JobsScope jobs;
    CompletionTask task;
    JobTaskManager manager;
    EXPECT_STREQ("Completion Task", task.getName());
    task.Prepare(manager, nullptr);
    EXPECT_EQ(1, task.getReference());
    // The kit's own reference comes and goes while the step runs.
    task.addReference();
    task.removeReference();
    EXPECT_EQ(0, manager.submitted.load());
    EXPECT_FALSE(task.IsDone());
    task.removeReference();
    EXPECT_EQ(1, manager.submitted.load());
    task.Wait();
    EXPECT_TRUE(task.IsDone());

    // Prepared again for the next step: not done until it runs again.
    task.Prepare(manager, nullptr);
    EXPECT_FALSE(task.IsDone());
    task.removeReference();
    task.Wait();
    EXPECT_TRUE(task.IsDone());
}

TEST(CompletionTask, WaitReturnsAfterTheLastReferenceIsRemovedOnAJobThread)
{
    JobsScope jobs;
    CompletionTask task;
    JobTaskManager manager;
    task.Prepare(manager, nullptr);
    task.addReference();
    JobFence step;
    ScheduleJob(step, &StepTask, &task);
    task.removeReference();
    task.Wait();
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(0, task.getReference());
    EXPECT_EQ(1, manager.submitted.load());
    SyncJobFence(step);
}

TEST(CompletionTask, WaitingOnATaskNeverPreparedReturnsWithAnError)
{
    CompletionTask task;
    LogCapture log;
    task.Wait();
    EXPECT_TRUE(log.Contains("Waiting on a completion task that was never prepared"));
    EXPECT_FALSE(task.IsDone());
}
