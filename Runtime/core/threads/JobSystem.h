#pragma once
// Runs small functions ("jobs") on a pool of worker threads. Jobs are
// scheduled in groups; scheduling answers a JobFence that another group can
// depend on and any thread can wait on. Nothing here takes a lock: ready jobs
// sit on a lock-free stack, deferred groups on lock-free queues, and each
// group's state is the tag of its list word.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Semaphore.h"

class AtomicQueue;
class AtomicStack;
class Thread;
struct AtomicNode;
struct JobNode;

struct JobDescription
{
    JobFunc function;
    void* userData;
};

class JobSystem
{
public:
    enum QuitMode
    {
        kQuitRun = 0,
        kQuitNow = 1,
        kQuitWhenIdle = 2,
    };

    // firstProcessor and flags are recorded only: no instance pins its workers.
    JobSystem(uint32_t workerCount, size_t workerBlockSize, int firstProcessor, int flags, const char* queueName, const char* workerName);
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    // kQuitNow drops work not yet started; kQuitWhenIdle lets the workers
    // finish what is queued. Only the first call counts.
    void Stop(int mode);

    // A group of jobCount jobs (function and data unset) that runs after the
    // given group reaches dependencyTag. Null when out of memory.
    JobGroup* AllocateGroup(uint32_t jobCount, JobGroup* dependencyGroup, uint32_t dependencyTag);
    // A group without jobs yields a cleared fence.
    JobFence ScheduleGroup(JobGroup* group, int kind);
    // Deferred scheduling of groups chained through their free-list nodes
    // (each already carrying the scheduled bit), in one step.
    void ScheduleGroups(JobGroup* first, JobGroup* last);
    // Returns once the group reached tag, running ready jobs meanwhile.
    void WaitForGroup(JobGroup* group, uint32_t tag);
    static bool IsGroupDone(const JobGroup* group, uint32_t tag);

    // Scheduling on this instance; the global functions below use these on
    // the global one. A cleared dependsOn means no dependency.
    JobFence ScheduleJobForEachDepends(JobForEachFunc function, void* userData, unsigned count, JobFunc completion, const JobFence& dependsOn, int kind);
    JobFence ScheduleDifferentJobsDepends(const JobDescription* jobs, unsigned count, const JobFence& dependsOn, int kind);

    // Runs one ready job or releases one deferred group; false when idle.
    bool ExecuteOneJobHere();
    bool ProcessMainThreadQueueHere();

    void SetWorkerPriority(int priority);
    uint32_t GetWorkerCount() const { return m_WorkerCount; }
    const char* GetQueueName() const { return m_QueueName; }
    // Depending on this fence is depending on nothing.
    JobFence GetRootFence() const { return JobFence(m_RootGroup, m_RootTag); }

    // On the global instance.
    static bool ExecuteOneJob();
    static bool ProcessMainThreadQueue();

    int GetQuitMode() const { return m_QuitMode.load(); }

private:
    struct WakeCounter
    {
        std::atomic<int> count;
        int maximum;
        Semaphore semaphore;

        void Signal(int n);
        void Wait();
    };

    static void* WorkerLoop(void* self);
    void WorkerMain();
    // Starts the workers on first use; those the system refuses are dropped.
    void StartWorkers();
    void RunHereWithoutWorkers();

    bool ExecuteJob(JobNode* node, bool countPending);
    void CompleteGroup(JobGroup* group, uint32_t remaining);
    // Without run (stopping), a group nobody released is dropped.
    bool ReleaseDeferredGroup(bool run);
    // Places the jobs of a group just released; with runFirst the first job
    // runs here when nothing holds it back. True when that completed the group.
    bool PlaceReleasedJobs(JobGroup* group, JobNode* first, bool runFirst);
    // True when the chain went to the ready stack, false when it waits behind a running group.
    bool PlaceChainBehind(JobGroup* dependency, uint32_t dependencyTag, JobNode* first, JobNode* last);
    void PushReady(JobNode* first, JobNode* last, int count);
    void RecycleGroup(JobGroup* group);
    void WakeWorkers(uint32_t jobCount);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_DeferredQueue;
    AtomicQueue* m_MainThreadQueue;
    JobGroup* m_RootGroup;
    uint32_t m_RootTag;
    std::atomic<uint32_t> m_WorkerCount;
    Thread* m_Workers;
    WakeCounter m_Wake;
    std::atomic<int> m_PendingJobs;
    std::atomic<int> m_ActiveWorkers;
    std::atomic<int> m_QuitMode;
    std::atomic<bool> m_Stopping;
    std::atomic<bool> m_WorkersStarted;
    Mutex m_StartMutex;
    int m_FirstProcessor;
    int m_Flags;
    const char* m_QueueName;
    const char* m_WorkerName;
};

// The job-system instances of the engine. Each owner creates its own when it
// needs it.
enum JobQueueKind
{
    kJobQueueMain,              // "Norva Job System", the global instance
    kJobQueueBackgroundWorkers, // "Background Workers"
    kJobQueueCloud,             // "CloudJobScheduler"
    kJobQueueWebRequests,       // "NorvaWebRequestJobs"
};

struct JobQueueSettings
{
    const char* queueName;
    const char* workerName;
    uint32_t workerCount;
    size_t workerBlockSize;
    int workerPriority;
    int stopMode;
};

JobQueueSettings GetJobQueueSettings(JobQueueKind kind, int processorCount);
// The stack size of workers started from now on; 0 (the default) is the
// platform's. Tests ask for one no system grants.
void SetJobWorkerStackSizeForTests(size_t stackSize);
JobSystem* CreateJobQueue(JobQueueKind kind);
// Stops the instance with its own stop mode and frees it.
void DestroyJobQueue(JobQueueKind kind, JobSystem* system);

// The global instance.
void CreateJobSystem();
void DestroyJobSystem();
JobSystem* GetJobSystem();
uint32_t GetJobWorkerCount();

// Jobs for a for-each over itemCount items, at least minItemsPerJob each.
int ComputeJobCount(int itemCount, int minItemsPerJob);
int ComputeJobCountForWorkers(uint32_t workerCount, int itemCount, int minItemsPerJob);

// A held outFence is synced first; outFence receives the new group's fence.
void ScheduleJob(JobFence& outFence, JobFunc function, void* userData, int kind = kScheduleDeferred);
void ScheduleJobDepends(JobFence& outFence, JobFunc function, void* userData, const JobFence& dependsOn, int kind = kScheduleDeferred);
// Job i calls function(userData, i); completion (optional) runs once after all.
void ScheduleJobForEach(JobFence& outFence, JobForEachFunc function, void* userData, unsigned count, JobFunc completion, int kind = kScheduleDeferred);
void ScheduleJobForEachDepends(JobFence& outFence, JobForEachFunc function, void* userData, unsigned count, JobFunc completion, const JobFence& dependsOn, int kind = kScheduleDeferred);

// One group of different jobs; nothing happens when count is 0.
void ScheduleDifferentJobsConcurrent(JobFence& outFence, const JobDescription* jobs, unsigned count, int kind = kScheduleDeferred);
void ScheduleDifferentJobsConcurrentDepends(JobFence& outFence, const JobDescription* jobs, unsigned count, const JobFence& dependsOn, int kind = kScheduleDeferred);
