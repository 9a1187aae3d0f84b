/*
 * Runs groups of jobs on worker threads and on threads that wait. A group starts in the deferred
 * queue, on the ready stack or behind its dependency; whoever swaps its job list out first
 * releases it, and from then on the same list collects what waits for the group. ExecuteJob counts
 * the jobs down, and CompleteGroup moves the tag on and passes waiting jobs to the ready stack.
 * Fences compare that tag, so no lock guards a group. Group and node records come from free stacks
 * shared by the instances.
 */
#include "Runtime/core/threads/JobSystem.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/AtomicQueue.h"
#include "Runtime/core/threads/AtomicStack.h"
#include "Runtime/core/threads/JobGroup.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"

namespace
{
    // Groups and nodes are shared by every instance. They are freed only when
    // the last instance stops: a stale pop on another instance may still read
    // the link of a node that just left the stack.
    AtomicStack* g_GroupFreeStack = nullptr;
    AtomicStack* g_NodeFreeStack = nullptr;
    int g_InstanceCount = 0;

    Mutex& FreeStackMutex()
    {
        static Mutex mutex;
        return mutex;
    }

    std::atomic<JobSystem*> g_JobSystem{nullptr};

    // A wait that has nothing to run spins with the processor hint for a
    // while; after that the thread it waits for may need this very core
    // (more threads than cores), so each further round gives the time slice
    // away.
    class SpinBackoff
    {
    public:
        void Pause()
        {
            if (m_Spins < kSpinsBeforeYielding)
            {
                ++m_Spins;
                Thread::Yield();
            }
            else
            {
                Thread::YieldTimeSlice();
            }
        }

    private:
        static constexpr int kSpinsBeforeYielding = 64;
        int m_Spins = 0;
    };

    void AcquireFreeStacks()
    {
        Mutex::AutoLock lock(FreeStackMutex());
        // The first instance creates the stacks and the last one to stop destroys them; the count
        // changes only under the mutex.
        if (g_InstanceCount++ == 0)
        {
            g_GroupFreeStack = AtomicStack::Create();
            g_NodeFreeStack = AtomicStack::Create();
        }
    }

    void ReleaseFreeStacks()
    {
        Mutex::AutoLock lock(FreeStackMutex());
        if (--g_InstanceCount != 0)
            return;
        while (AtomicNode* node = g_GroupFreeStack->Pop())
        {
            JobGroup* group = static_cast<JobGroup*>(node->Data(0));
            NORVA_DELETE(group, kMemThread);
            NORVA_DELETE(node, kMemThread);
        }
        while (AtomicNode* node = g_NodeFreeStack->Pop())
            NORVA_DELETE(static_cast<JobNode*>(node), kMemThread);
        AtomicStack::Destroy(g_GroupFreeStack);
        AtomicStack::Destroy(g_NodeFreeStack);
        g_GroupFreeStack = nullptr;
        g_NodeFreeStack = nullptr;
    }

    JobNode* AllocateNode()
    {
        if (AtomicNode* node = g_NodeFreeStack->Pop())
            return static_cast<JobNode*>(node);
        return NORVA_NEW(JobNode, kMemThread)();
    }

    void FreeNode(JobNode* node)
    {
        g_NodeFreeStack->Push(node);
    }

    // The main thread sleeps on this record while it waits for a group.
    struct WaitRecord
    {
        Semaphore* semaphore = nullptr;
        ~WaitRecord() { NORVA_DELETE(semaphore, kMemThread); }
    };
    thread_local WaitRecord t_WaitRecord;

    Semaphore* ThreadWaitSemaphore()
    {
        if (t_WaitRecord.semaphore == nullptr)
            t_WaitRecord.semaphore = NORVA_NEW(Semaphore, kMemThread)();
        return t_WaitRecord.semaphore;
    }

    uint32_t TagOf(const AtomicWord& word) { return static_cast<uint32_t>(word.tag); }

    JobGroup* GroupOf(const AtomicNode* node) { return static_cast<JobGroup*>(node->Data(0)); }

}

// ---------------------------------------------------------------------------
// Wake counter: count < 0 is the number of sleeping workers.

void JobSystem::WakeCounter::Signal(int n)
{
    if (n <= 0)
        return;
    int seen = count.load();
    int next;
    do
    {
        // Wake-ups beyond the sleepers are kept as a positive count, up to maximum, and let later
        // Wait calls pass. With maximum 4, count -1 and n 3, next is 2: one sleeper gets a post
        // and two wake-ups are kept.
        next = std::min(seen + n, maximum);
        if (next <= seen)
            return;
    } while (!count.compare_exchange_weak(seen, next));
    // One signal for every sleeper this released.
    for (int value = seen; value < next && value < 0; ++value)
        semaphore.Signal();
}

void JobSystem::WakeCounter::Wait()
{
    int seen = count.load();
    // A failed exchange reloads seen, so the loop needs no body. A positive count is a wake-up
    // that came before this call and is used up here; otherwise the thread sleeps.
    while (!count.compare_exchange_weak(seen, seen - 1))
    {
    }
    if (seen <= 0)
        semaphore.WaitForSignal();
}

// ---------------------------------------------------------------------------

JobSystem::JobSystem(uint32_t workerCount, size_t workerBlockSize, int firstProcessor, int flags, const char* queueName, const char* workerName)
    : m_ReadyStack(nullptr)
    , m_DeferredQueue(nullptr)
    , m_MainThreadQueue(nullptr)
    , m_RootGroup(nullptr)
    , m_RootTag(0)
    , m_WorkerCount(workerCount)
    , m_Workers(nullptr)
    , m_PendingJobs(0)
    , m_ActiveWorkers(0)
    , m_QuitMode(kQuitRun)
    , m_Stopping(false)
    , m_WorkersStarted(false)
    , m_FirstProcessor(firstProcessor)
    , m_Flags(flags)
    , m_QueueName(queueName)
    , m_WorkerName(workerName)
{
    m_Wake.count.store(0);
    m_Wake.maximum = static_cast<int>(workerCount);

    AcquireFreeStacks();
    m_ReadyStack = AtomicStack::Create();
    m_DeferredQueue = AtomicQueue::Create();
    m_MainThreadQueue = AtomicQueue::Create();
    m_RootGroup = AllocateGroup(0, nullptr, 0);
    if (m_RootGroup != nullptr)
        m_RootTag = static_cast<uint32_t>(m_RootGroup->list.Tag());

    if (workerCount == 0)
        return;
    // Raw storage: each Thread is built in place below and needs an explicit destructor call, in
    // Stop or, if it failed to start, in StartWorkers.
    m_Workers = static_cast<Thread*>(NewWithLabel(sizeof(Thread) * workerCount, kMemThread, alignof(Thread), __FILE__, __LINE__));
    if (m_Workers == nullptr)
    {
        ErrorString(Format("%s: could not allocate %u worker threads", queueName, workerCount));
        m_WorkerCount = 0;
        m_Wake.maximum = 0;
        return;
    }
    for (uint32_t i = 0; i < workerCount; ++i)
    {
        Thread* worker = new (&m_Workers[i]) Thread();
        worker->SetTempAllocatorBlockSize(workerBlockSize);
        worker->SetName(workerName);
    }
    // The threads start with the first work scheduled here: an instance
    // nobody gives work to costs no threads.
}

namespace
{
    std::atomic<size_t> s_WorkerStackSize{0};
}

void SetJobWorkerStackSizeForTests(size_t stackSize)
{
    s_WorkerStackSize.store(stackSize);
}

// Starts the threads once, however many callers schedule at the same time. The first check keeps
// the usual path free of the lock; the second catches a caller that waited for the lock while
// another did the start. The release store makes the final worker count visible to whoever sees
// the flag set.
void JobSystem::StartWorkers()
{
    if (m_WorkersStarted.load(std::memory_order_acquire))
        return;
    Mutex::AutoLock lock(m_StartMutex);
    if (m_WorkersStarted.load(std::memory_order_relaxed))
        return;
    if (!m_Stopping.load())
    {
        uint32_t started = 0;
        const size_t stackSize = s_WorkerStackSize.load();
        // Threads start in index order up to the first refusal, so lowering the count to started
        // leaves just the running ones. With 8 wanted and 5 started, 5 to 7 are destroyed here and
        // Stop later joins 0 to 4.
        while (started < m_WorkerCount && m_Workers[started].Run(WorkerLoop, this, stackSize))
            ++started;
        if (started < m_WorkerCount)
        {
            // The system refused a thread (logged with its reason): the next
            // would fail alike. The work goes on with the workers there are;
            // without any, whoever schedules or waits runs it.
            for (uint32_t i = started; i < m_WorkerCount; ++i)
                m_Workers[i].~Thread();
            WarningString(Format("%s: %u of %u worker threads started; the rest of its work runs on the threads that schedule or wait for it",
                                 m_QueueName, started, m_WorkerCount.load()));
            m_WorkerCount = started;
            m_Wake.maximum = static_cast<int>(started);
        }
    }
    m_WorkersStarted.store(true, std::memory_order_release);
}

JobSystem::~JobSystem()
{
    Stop(kQuitNow);
}

// Shuts the instance down once; a later call, such as the destructor's, returns at the exchange.
// The order matters: the workers are joined, then this thread empties the queues, then the root
// group goes back, and the shared stacks are released last because the steps before still return
// records to them.
void JobSystem::Stop(int mode)
{
    bool expected = false;
    if (!m_Stopping.compare_exchange_strong(expected, true))
        return;
    {
        // A start under way finishes first; none begins after this.
        Mutex::AutoLock lock(m_StartMutex);
        if (!m_WorkersStarted.load())
        {
            // Never started: what is queued runs here when it should finish.
            if (mode == kQuitWhenIdle)
                while (ExecuteOneJobHere())
                {
                }
            for (uint32_t i = 0; i < m_WorkerCount; ++i)
                m_Workers[i].~Thread();
            m_WorkerCount = 0;
            m_WorkersStarted.store(true);
        }
    }
    // Stored before the signals, so a woken worker sees the mode when it checks its loop condition
    // again.
    m_QuitMode.store(mode == kQuitWhenIdle ? kQuitWhenIdle : kQuitNow);
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Wake.Signal(1);
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    DeleteWithLabel(m_Workers, kMemThread);
    m_Workers = nullptr;
    m_WorkerCount = 0;
    m_Wake.maximum = 0;

    while (ProcessMainThreadQueueHere())
    {
    }
    // Groups still queued: ones a waiter already ran (only their queue node
    // is left) and, when stopping at once, ones nobody started.
    while (ReleaseDeferredGroup(false))
    {
    }

    if (m_RootGroup != nullptr)
        RecycleGroup(m_RootGroup);
    m_RootGroup = nullptr;
    AtomicStack::Destroy(m_ReadyStack);
    AtomicQueue::Destroy(m_DeferredQueue);
    AtomicQueue::Destroy(m_MainThreadQueue);
    m_ReadyStack = nullptr;
    m_DeferredQueue = nullptr;
    m_MainThreadQueue = nullptr;
    ReleaseFreeStacks();
}

void JobSystem::SetWorkerPriority(int priority)
{
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

// ---------------------------------------------------------------------------
// Groups

JobGroup* JobSystem::AllocateGroup(uint32_t jobCount, JobGroup* dependencyGroup, uint32_t dependencyTag)
{
    // Returns a group in the waiting state with jobCount blank nodes linked by next, or null after
    // giving everything back when memory runs out. Other threads can't reach the group until the
    // caller publishes it, so the caller fills the nodes with plain writes.
    JobGroup* group;
    AtomicNode* freeNode = g_GroupFreeStack->Pop();
    if (freeNode != nullptr)
    {
        // Its tag stays where the last use left it, so old fences stay complete.
        group = GroupOf(freeNode);
    }
    else
    {
        group = NORVA_NEW(JobGroup, kMemThread)();
        freeNode = NORVA_NEW(AtomicNode, kMemThread)();
        if (group == nullptr || freeNode == nullptr)
        {
            NORVA_DELETE(group, kMemThread);
            NORVA_DELETE(freeNode, kMemThread);
            ErrorString("Job system: out of memory for a job group");
            return nullptr;
        }
        group->list.Init();
        freeNode->SetData(0, group);
    }
    freeNode->SetNext(nullptr);
    group->freeNode = freeNode;
    group->completion = nullptr;
    group->completionData = nullptr;
    group->kind = kScheduleDeferred;
    group->owner.store(this, std::memory_order_relaxed);

    // Kept so that Set below installs the new jobs without changing the state. If the last use
    // ended at tag 6, its fence holds 6; this use waits at 6, runs at 7 and completes at 8, which
    // is what its own fence holds.
    AtomicTag tag = group->list.Tag();
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    uint32_t made = 0;
    for (; made < jobCount; ++made)
    {
        JobNode* node = AllocateNode();
        if (node == nullptr)
            break;
        node->function.single = nullptr;
        node->userData = nullptr;
        node->index = 0;
        node->group = group;
        node->SetNext(nullptr);
        if (last != nullptr)
            last->SetNext(node);
        else
            first = node;
        last = node;
    }
    if (made != jobCount)
    {
        ErrorString("Job system: out of memory for job nodes");
        for (JobNode* node = first; node != nullptr;)
        {
            JobNode* next = static_cast<JobNode*>(node->Next());
            FreeNode(node);
            node = next;
        }
        RecycleGroup(group);
        return nullptr;
    }
    // The tail lets a release splice the whole chain into a stack or waiter list without walking
    // it.
    group->lastJob = last;
    group->jobCount = jobCount;
    group->count.store(jobCount);
    group->list.Set(first, tag);
    group->dependency = dependencyGroup;
    group->dependencyTag = dependencyTag;
    return group;
}

// Publishes a filled group and returns its fence. An immediate group is released here; a deferred
// one is queued whole, and its dependency is looked at when a thread releases it. A group without
// jobs goes straight back to the free stack and yields a cleared fence.
JobFence JobSystem::ScheduleGroup(JobGroup* group, int kind)
{
    if (group == nullptr)
        return JobFence();
    AtomicWord word = group->list.LoadAll();
    JobNode* first = static_cast<JobNode*>(word.pointer);
    if (first == nullptr)
    {
        RecycleGroup(group);
        return JobFence();
    }
    // Everything read before the group is published: it may complete and be
    // reused at once afterwards.
    JobFence fence(group, TagOf(word) + 2);
    uint32_t jobs = group->jobCount;
    JobNode* last = group->lastJob;
    JobGroup* dependency = group->dependency;
    uint32_t dependencyTag = group->dependencyTag;
    group->kind = kind;
    StartWorkers();
    // Counted before the jobs can be taken from the queue or stack, so a worker deciding whether
    // to sleep doesn't overlook them. ExecuteJob takes each off as it starts.
    m_PendingJobs.fetch_add(static_cast<int>(jobs));

    if (kind == kScheduleImmediate)
    {
        // Moves the tag to running and empties the list, which now collects waiters. This must
        // come before the jobs are placed, because the last of them completes the group from the
        // running state.
        group->list.Clear(word.tag + 1);
        bool ready = true;
        if (dependency != nullptr)
            ready = PlaceChainBehind(dependency, dependencyTag, first, last);
        else
            m_ReadyStack->PushAll(first, last);
        // Jobs waiting behind a running group get their workers when it
        // completes; waking any now would only have them spin.
        if (ready)
            WakeWorkers(jobs);
    }
    else
    {
        // Set before the group can be dequeued, since ReleaseDeferredGroup clears it. Until then
        // the last job leaves the recycling to that call.
        group->count.fetch_or(kJobGroupScheduledBit);
        m_DeferredQueue->Enqueue(group->freeNode);
        WakeWorkers(jobs);
    }
    RunHereWithoutWorkers();
    return fence;
}

void JobSystem::RunHereWithoutWorkers()
{
    // No worker could be started: the scheduling thread does the work, so
    // work nobody waits for still gets done.
    if (m_WorkerCount != 0 || m_Stopping.load())
        return;
    while (ExecuteOneJobHere())
    {
    }
}

// Queues a chain of groups, linked through their freeNode records from first to last, with one
// enqueue. The groups must carry the scheduled bit already: a waiter may have run some of them,
// and the bit keeps their records in place for this walk.
void JobSystem::ScheduleGroups(JobGroup* first, JobGroup* last)
{
    if (first == nullptr || last == nullptr)
        return;
    uint32_t jobs = 0;
    for (AtomicNode* node = first->freeNode;; node = node->Next())
    {
        JobGroup* group = GroupOf(node);
        group->kind = kScheduleDeferred;
        jobs += group->jobCount;
        if (group == last)
            break;
    }
    StartWorkers();
    // A job that a waiter ran before the kick has already lowered this counter, so it can be below
    // zero for a while: -1 after that job, 0 once it is added here.
    m_PendingJobs.fetch_add(static_cast<int>(jobs));
    m_DeferredQueue->EnqueueAll(first->freeNode, last->freeNode);
    WakeWorkers(jobs);
    RunHereWithoutWorkers();
}

void JobSystem::WakeWorkers(uint32_t jobCount)
{
    // Every place that makes jobs runnable comes here: scheduling and a
    // completed group releasing its dependants. Each job gets a worker at
    // once, up to the worker count. Passing wake-ups from worker to worker
    // would spare the scheduler a few system calls but starts a wide group
    // one wake-up latency per worker late. The counter posts only for
    // sleepers, so a frame whose workers are still busy costs no call.
    m_Wake.Signal(static_cast<int>(std::min<uint32_t>(m_WorkerCount, jobCount)));
}

// The tag must be even by now, since AllocateGroup takes it over as the waiting state of the next
// use.
void JobSystem::RecycleGroup(JobGroup* group)
{
    g_GroupFreeStack->Push(group->freeNode);
}

void JobSystem::PushReady(JobNode* first, JobNode* last, int count)
{
    m_ReadyStack->PushAll(first, last);
    WakeWorkers(static_cast<uint32_t>(count));
}

// Only two tag values mean unfinished: for a fence with tag 8, 6 is waiting and 7 is running.
// Anything else, such as 8 or the 10 of a later use, means this use is over. The unsigned
// subtraction also holds when the tag wraps past 0.
bool JobSystem::IsGroupDone(const JobGroup* group, uint32_t tag)
{
    if (group == nullptr)
        return true;
    uint32_t current = static_cast<uint32_t>(const_cast<JobGroup*>(group)->list.Tag());
    return current != tag - 2 && current != tag - 1;
}

// ---------------------------------------------------------------------------
// Releasing and placing

bool JobSystem::PlaceReleasedJobs(JobGroup* group, JobNode* first, bool runFirst)
{
    // Places the jobs of a group that the caller has just moved to running. True means this call
    // also finished the group, so a waiter can return without another look at the tag.
    JobNode* last = group->lastJob;
    if (group->dependency != nullptr && !IsGroupDone(group->dependency, group->dependencyTag))
    {
        PlaceChainBehind(group->dependency, group->dependencyTag, first, last);
        return false;
    }
    if (!runFirst)
    {
        m_ReadyStack->PushAll(first, last);
        return false;
    }
    // Read before ExecuteJob, which frees the node. The rest is pushed first so that other threads
    // can work on it meanwhile.
    JobNode* rest = static_cast<JobNode*>(first->Next());
    if (rest != nullptr)
        m_ReadyStack->PushAll(rest, last);
    return ExecuteJob(first, true);
}

// Puts a chain of jobs behind a group, or on the ready stack if that group is complete, and
// releases waiting groups on the way. Say C depends on B and B on A, both still waiting: C's jobs
// join B's waiters, B's jobs become the chain and join A's waiters, and A's jobs go to the ready
// stack. True means jobs were pushed there; false means the chain waits behind a running group.
bool JobSystem::PlaceChainBehind(JobGroup* dependency, uint32_t dependencyTag, JobNode* first, JobNode* last)
{
    for (;;)
    {
        if (dependency == nullptr)
        {
            m_ReadyStack->PushAll(first, last);
            return true;
        }
        AtomicWord word = dependency->list.LoadAll();
        uint32_t tag = TagOf(word);
        if (tag == dependencyTag - 2)
        {
            // Not released yet: release it here so that its jobs are on their
            // way before ours wait behind them.
            JobNode* dependencyFirst = word.pointer != nullptr ? static_cast<JobNode*>(dependency->list.CompareAndClear(static_cast<AtomicNode*>(word.pointer), word.tag)) : nullptr;
            if (dependencyFirst == nullptr)
            {
                if (word.pointer == nullptr)
                {
                    // A group in the waiting state always holds its jobs; don't
                    // stall on one that doesn't.
                    m_ReadyStack->PushAll(first, last);
                    return true;
                }
                continue;
            }
            // Released by us: it can't complete before its jobs are placed below.
            dependency->list.AddIfTag(first, last, word.tag + 1);
            first = dependencyFirst;
            last = dependency->lastJob;
            JobGroup* next = dependency->dependency;
            dependencyTag = dependency->dependencyTag;
            dependency = next;
            continue;
        }
        if (tag == dependencyTag - 1)
        {
            // Succeeds only while the tag is unchanged. If the group completed in between, nobody
            // would collect the chain from it, so the loop reads the state again.
            if (dependency->list.AddIfTag(first, last, word.tag))
                return false;
            continue;
        }
        m_ReadyStack->PushAll(first, last);
        return true;
    }
}

// Takes one group out of the deferred queue and releases it if no waiter was faster. With run set,
// this thread also executes the first job, unless a dependency is unfinished. True means an entry
// was taken, even if its jobs had already run, so callers can loop until false.
bool JobSystem::ReleaseDeferredGroup(bool run)
{
    AtomicNode* node = m_DeferredQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = GroupOf(node);
    // The queue keeps the node the group went in with and hands back another.
    group->freeNode = node;
    node->SetNext(nullptr);

    AtomicWord word = group->list.LoadAll();
    // An even tag with jobs in the list is the waiting state. An odd tag or an empty list means
    // another thread released the group while it was queued.
    if ((word.tag & 1) == 0 && word.pointer != nullptr)
    {
        AtomicNode* first = group->list.CompareAndClear(static_cast<AtomicNode*>(word.pointer), word.tag);
        if (first != nullptr && run)
        {
            PlaceReleasedJobs(group, static_cast<JobNode*>(first), true);
        }
        else if (first != nullptr)
        {
            // Stopping: the work is dropped and its records go back to the
            // free stacks. The group reads as complete, like any recycled one.
            for (AtomicNode* link = first; link != nullptr;)
            {
                JobNode* job = static_cast<JobNode*>(link);
                link = job->Next();
                FreeNode(job);
            }
            // Only the bit remains, so the fetch_and below finds no jobs and recycles the group.
            // The tag skips the running state and goes straight to complete.
            group->count.store(kJobGroupScheduledBit);
            group->list.Clear(word.tag + 2);
        }
    }
    // The bit and the job count share one atomic word, so either this call or the last job's
    // decrement reaches zero, never both. With 2 jobs left the word goes from 0x80000002 to 2 and
    // CompleteGroup recycles the group later; with none left it goes from 0x80000000 to 0 and that
    // happens here.
    uint32_t remaining = group->count.fetch_and(~kJobGroupScheduledBit) & ~kJobGroupScheduledBit;
    if (remaining == 0)
    {
        // The thread that finished the last job may still be publishing the
        // completion; the group is reusable once its tag is even.
        SpinBackoff backoff;
        while ((group->list.Tag() & 1) != 0)
            backoff.Pause();
        RecycleGroup(group);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Running

bool JobSystem::ExecuteJob(JobNode* node, bool countPending)
{
    JobGroup* group = node->group;
    // A job can lie on another instance's ready stack, when the group it waited for belongs to
    // that instance. The counter and the completion therefore go through the owner of the job's
    // own group.
    JobSystem* owner = group->owner.load(std::memory_order_relaxed);
    if (countPending)
        owner->m_PendingJobs.fetch_sub(1);
    if (group->dependency != nullptr)
        WaitForGroup(group->dependency, group->dependencyTag);

    // The flag tells which union member was written: a for-each job with index word 0x80000005 is
    // called with 5. A null single function is skipped, but the job still counts down.
    if ((node->index & kJobIndexFlag) != 0)
        node->function.forEach(node->userData, node->index & ~kJobIndexFlag);
    else if (node->function.single != nullptr)
        node->function.single(node->userData);

    // Read before our decrement: once the count drops another thread may
    // finish the group and it may be reused.
    JobFunc completion = group->completion;
    void* completionData = group->completionData;
    uint32_t remaining = group->count.fetch_sub(1) - 1;
    // The completion holds one count of its own, so exactly one thread sees 1 left and runs it.
    // Three jobs with a completion start at 4 and go to 3, 2 and 1; the thread that reached 1
    // calls the completion and takes the count to 0. Waiters are released only after that.
    if (completion != nullptr && (remaining & ~kJobGroupScheduledBit) == 1)
    {
        completion(completionData);
        remaining = group->count.fetch_sub(1) - 1;
    }
    FreeNode(node);
    if ((remaining & ~kJobGroupScheduledBit) != 0)
        return false;
    owner->CompleteGroup(group, remaining);
    return true;
}

// Called by the thread whose decrement left no jobs. remaining is 0 or just the scheduled bit;
// with the bit set, the group is still queued and ReleaseDeferredGroup recycles it.
void JobSystem::CompleteGroup(JobGroup* group, uint32_t remaining)
{
    AtomicTag runningTag = group->list.Tag();
    // One swap ends the running state and takes the waiters. An AddIfTag that still expects the
    // running tag fails from now on, so no waiter can slip in and be forgotten.
    AtomicNode* waiters = group->list.Clear(runningTag + 1);
    if (remaining == 0)
        RecycleGroup(group);

    JobNode* first = nullptr;
    JobNode* last = nullptr;
    int jobs = 0;
    for (AtomicNode* link = waiters; link != nullptr;)
    {
        JobNode* node = static_cast<JobNode*>(link);
        link = node->Next();
        // A node without a group belongs to a sleeping thread. Its semaphore is read out before
        // the node is freed, since the node may be reused immediately.
        if (node->group == nullptr)
        {
            Semaphore* semaphore = static_cast<Semaphore*>(node->userData);
            FreeNode(node);
            semaphore->Signal();
            continue;
        }
        // Jobs of dependent groups are relinked into one chain in reverse order, and the first one
        // met becomes its tail. SetNext overwrites the link, which is why it was read above.
        node->SetNext(first);
        first = node;
        if (last == nullptr)
            last = node;
        ++jobs;
    }
    if (first != nullptr)
        PushReady(first, last, jobs);
}

// Returns when this use of the group is complete and works meanwhile: it releases the group itself
// if nobody has, then runs jobs from this instance's ready stack. Such a job can be unrelated to
// the group, so the caller must not hold a lock that a job needs.
void JobSystem::WaitForGroup(JobGroup* group, uint32_t tag)
{
    if (group == nullptr)
        return;
    SpinBackoff backoff;
    // The main thread polls a short while before it sleeps: a running job
    // mostly ends within that time, and sleeping costs a wake-up on both
    // sides (the finishing worker's semaphore post, this thread's wake
    // latency), which on a virtual machine is tens of microseconds.
    constexpr auto kMainThreadPollTime = std::chrono::microseconds(30);
    std::chrono::steady_clock::time_point pollEnd;
    bool polling = false;
    for (;;)
    {
        AtomicWord word = group->list.LoadAll();
        uint32_t current = TagOf(word);
        if (current == tag - 2)
        {
            if (word.pointer == nullptr)
                return;
            AtomicNode* first = group->list.CompareAndClear(static_cast<AtomicNode*>(word.pointer), word.tag);
            if (first != nullptr)
            {
                JobSystem* owner = group->owner.load(std::memory_order_relaxed);
                if (owner->PlaceReleasedJobs(group, static_cast<JobNode*>(first), true))
                    return;
            }
            continue;
        }
        if (current != tag - 1)
            return;

        if (AtomicNode* ready = m_ReadyStack->Pop())
        {
            JobNode* job = static_cast<JobNode*>(ready);
            // Kept because ExecuteJob frees the node; the pointer is only compared afterwards.
            JobGroup* jobGroup = job->group;
            if (ExecuteJob(job, true) && jobGroup == group)
                return;
            backoff = SpinBackoff();
            continue;
        }
        if (Thread::CurrentThreadIsMainThread())
        {
            const auto now = std::chrono::steady_clock::now();
            // The deadline is set once per call, at the first idle round; running a job in between
            // doesn't extend it.
            if (!polling)
            {
                polling = true;
                pollEnd = now + kMainThreadPollTime;
            }
            if (now < pollEnd)
            {
                backoff.Pause();
                continue;
            }
            Semaphore* semaphore = ThreadWaitSemaphore();
            JobNode* wake = semaphore != nullptr ? AllocateNode() : nullptr;
            if (wake == nullptr)
            {
                backoff.Pause();
                continue;
            }
            wake->group = nullptr;
            wake->userData = semaphore;
            wake->function.single = nullptr;
            wake->index = 0;
            // Linked only if the group still has the running tag read at the top of the round. If
            // it completed since, no post would come, so the unused node is freed and the loop
            // reads the new tag. Once linked, the node is freed by CompleteGroup.
            if (group->list.AddIfTag(wake, wake, word.tag))
                semaphore->WaitForSignal();
            else
                FreeNode(wake);
        }
        else
        {
            backoff.Pause();
        }
    }
}

// Jobs already released go first, then a deferred group is opened. True can also mean that only a
// leftover queue entry was removed.
bool JobSystem::ExecuteOneJobHere()
{
    if (AtomicNode* ready = m_ReadyStack->Pop())
    {
        ExecuteJob(static_cast<JobNode*>(ready), true);
        return true;
    }
    return ReleaseDeferredGroup(true);
}

bool JobSystem::ProcessMainThreadQueueHere()
{
    if (m_MainThreadQueue == nullptr)
        return false;
    AtomicNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = GroupOf(node);
    group->freeNode = node;
    node->SetNext(nullptr);
    AtomicWord word = group->list.LoadAll();
    AtomicNode* first = word.pointer != nullptr ? group->list.CompareAndClear(static_cast<AtomicNode*>(word.pointer), word.tag) : nullptr;
    // Cleared before the jobs run, so the last of them finds a count of 0 and CompleteGroup
    // recycles the group.
    group->count.fetch_and(~kJobGroupScheduledBit);
    while (first != nullptr)
    {
        JobNode* job = static_cast<JobNode*>(first);
        first = job->Next();
        ExecuteJob(job, false);
    }
    return true;
}

void* JobSystem::WorkerLoop(void* self)
{
    static_cast<JobSystem*>(self)->WorkerMain();
    return nullptr;
}

// Takes ready jobs first, then deferred groups. kQuitNow ends the loop after the current work,
// whatever is still queued; kQuitWhenIdle ends it once neither source yields anything.
void JobSystem::WorkerMain()
{
    m_ActiveWorkers.fetch_add(1);
    while (m_QuitMode.load() != kQuitNow)
    {
        if (AtomicNode* ready = m_ReadyStack->Pop())
        {
            ExecuteJob(static_cast<JobNode*>(ready), true);
            continue;
        }
        if (ReleaseDeferredGroup(true))
            continue;
        if (m_QuitMode.load() == kQuitWhenIdle)
            break;
        // m_PendingJobs counts jobs not yet begun. With 3 pending and 4 active workers one goes to
        // sleep; the other 3 stay awake, as 3 is not below 3. A signal sent between this check and
        // Wait is kept by the counter.
        if (m_PendingJobs.load() < m_ActiveWorkers.load())
        {
            m_ActiveWorkers.fetch_sub(1);
            m_Wake.Wait();
            m_ActiveWorkers.fetch_add(1);
        }
        else
        {
            // Jobs exist but wait behind dependencies that other threads run.
            Thread::Sleep(0);
        }
    }
    m_ActiveWorkers.fetch_sub(1);
}

bool JobSystem::ExecuteOneJob()
{
    JobSystem* system = GetJobSystem();
    return system != nullptr && system->ExecuteOneJobHere();
}

bool JobSystem::ProcessMainThreadQueue()
{
    JobSystem* system = GetJobSystem();
    return system != nullptr && system->ProcessMainThreadQueueHere();
}

// ---------------------------------------------------------------------------
// Instances

JobQueueSettings GetJobQueueSettings(JobQueueKind kind, int processorCount)
{
    // A count of 0 or less is read as 1, which also keeps processors - 1 below from wrapping.
    uint32_t processors = processorCount > 0 ? static_cast<uint32_t>(processorCount) : 1;
    switch (kind)
    {
        case kJobQueueBackgroundWorkers:
            return {"Background Workers", "BackgroundWorker", processors, 32 * 1024, Thread::kLowestPriority, JobSystem::kQuitNow};
        case kJobQueueCloud:
            // The one queue that finishes its queued work when stopped; the others drop what
            // hasn't started.
            return {"CloudJobScheduler", "Worker Thread", 1, 32 * 1024, Thread::kBelowNormalPriority, JobSystem::kQuitWhenIdle};
        case kJobQueueWebRequests:
            return {"NorvaWebRequestJobs", "Worker Thread", 16, 32 * 1024, Thread::kNormalPriority, JobSystem::kQuitNow};
        case kJobQueueMain:
        default:
            // One fewer than the processors, within 1 to 128: 8 processors give 7 workers, 1 still
            // gives 1, and 200 give 128.
            return {"Norva Job System", "Worker Thread", std::clamp<uint32_t>(processors - 1, 1, 128), 256 * 1024, Thread::kNormalPriority, JobSystem::kQuitNow};
    }
}

JobSystem* CreateJobQueue(JobQueueKind kind)
{
    JobQueueSettings settings = GetJobQueueSettings(kind, GetProcessorCount());
    JobSystem* system = NORVA_NEW(JobSystem, kMemThread)(settings.workerCount, settings.workerBlockSize, -1, 0, settings.queueName, settings.workerName);
    if (system == nullptr)
        return nullptr;
    if (settings.workerPriority != Thread::kNormalPriority)
        system->SetWorkerPriority(settings.workerPriority);
    return system;
}

void DestroyJobQueue(JobQueueKind kind, JobSystem* system)
{
    if (system == nullptr)
        return;
    // The stop mode doesn't depend on the processor count, so any value will do here.
    system->Stop(GetJobQueueSettings(kind, 1).stopMode);
    NORVA_DELETE(system, kMemThread);
}

void CreateJobSystem()
{
    if (g_JobSystem.load() != nullptr)
    {
        ErrorString("The job system was already created");
        return;
    }
    g_JobSystem.store(CreateJobQueue(kJobQueueMain));
}

void DestroyJobSystem()
{
    // Taken out before the stop, so a job scheduled meanwhile through the free functions finds no
    // system and runs on its calling thread.
    JobSystem* system = g_JobSystem.exchange(nullptr);
    DestroyJobQueue(kJobQueueMain, system);
}

JobSystem* GetJobSystem()
{
    return g_JobSystem.load();
}

uint32_t GetJobWorkerCount()
{
    JobSystem* system = GetJobSystem();
    return system != nullptr ? system->GetWorkerCount() : 0;
}

// Picks how many jobs to split the items into: the smallest of the items divided by the minimum,
// rounded up, twice the workers plus two, and 16. For 100 items, a minimum of 8 and 4 workers that
// is min(13, 10, 16) = 10. With workers but no items, or a minimum of 0 or less, the result is 0;
// without workers it is 1 in each case.
int ComputeJobCountForWorkers(uint32_t workerCount, int itemCount, int minItemsPerJob)
{
    if (workerCount == 0)
        return 1;
    const int kMaxJobs = 16;
    int byItems = 0;
    if (minItemsPerJob > 0 && itemCount > 0)
        byItems = static_cast<int>((static_cast<int64_t>(itemCount) + minItemsPerJob - 1) / minItemsPerJob);
    int64_t byWorkers = 2 * static_cast<int64_t>(workerCount) + 2;
    return static_cast<int>(std::min<int64_t>(std::min<int64_t>(byWorkers, byItems), kMaxJobs));
}

int ComputeJobCount(int itemCount, int minItemsPerJob)
{
    return ComputeJobCountForWorkers(GetJobWorkerCount(), itemCount, minItemsPerJob);
}

// ---------------------------------------------------------------------------
// Fences and the scheduling front end

void WaitJobFence(const JobFence& fence)
{
    JobGroup* group = fence.group;
    if (group == nullptr || JobSystem::IsGroupDone(group, fence.tag))
        return;
    // The group can complete and be reused between the check and this call; WaitForGroup compares
    // the tag again and returns.
    group->owner.load(std::memory_order_relaxed)->WaitForGroup(group, fence.tag);
}

void SyncJobFence(JobFence& fence)
{
    WaitJobFence(fence);
    fence.Clear();
}

bool IsJobFenceDone(const JobFence& fence)
{
    return JobSystem::IsGroupDone(fence.group, fence.tag);
}

namespace
{
    // Without a job system (or out of memory) the work runs here and now, so
    // a caller syncing the fence still finds it done.
    void RunForEachHere(const JobFence& dependsOn, JobForEachFunc function, void* userData, unsigned count, JobFunc completion)
    {
        WaitJobFence(dependsOn);
        for (unsigned i = 0; i < count; ++i)
            function(userData, i);
        if (completion != nullptr)
            completion(userData);
    }

    void RunJobsHere(const JobFence& dependsOn, const JobDescription* jobs, unsigned count)
    {
        WaitJobFence(dependsOn);
        for (unsigned i = 0; i < count; ++i)
            if (jobs[i].function != nullptr)
                jobs[i].function(jobs[i].userData);
    }

    JobSystem* JobSystemForScheduling()
    {
        JobSystem* system = GetJobSystem();
        if (system == nullptr)
            ErrorString("A job was scheduled while there is no job system; it runs on the calling thread");
        return system;
    }
}

void ScheduleJob(JobFence& outFence, JobFunc function, void* userData, int kind)
{
    ScheduleJobDepends(outFence, function, userData, JobFence(), kind);
}

void ScheduleJobDepends(JobFence& outFence, JobFunc function, void* userData, const JobFence& dependsOn, int kind)
{
    // A local is enough: the description is copied into the job node, or run, before the call
    // returns.
    JobDescription job = {function, userData};
    ScheduleDifferentJobsConcurrentDepends(outFence, &job, 1, dependsOn, kind);
}

void ScheduleJobForEach(JobFence& outFence, JobForEachFunc function, void* userData, unsigned count, JobFunc completion, int kind)
{
    ScheduleJobForEachDepends(outFence, function, userData, count, completion, JobFence(), kind);
}

void ScheduleJobForEachDepends(JobFence& outFence, JobForEachFunc function, void* userData, unsigned count, JobFunc completion, const JobFence& dependsOn, int kind)
{
    // Earlier work still held by the fence is waited for, so storing the new fence loses nothing.
    // It also lets outFence and dependsOn be the same object: the dependency is complete by the
    // time it is cleared.
    if (outFence.HasGroup())
        SyncJobFence(outFence);
    outFence.Clear();
    if (count == 0 && completion == nullptr)
        return;
    if (JobSystem* system = JobSystemForScheduling())
        outFence = system->ScheduleJobForEachDepends(function, userData, count, completion, dependsOn, kind);
    else
        RunForEachHere(dependsOn, function, userData, count, completion);
}

void ScheduleDifferentJobsConcurrent(JobFence& outFence, const JobDescription* jobs, unsigned count, int kind)
{
    ScheduleDifferentJobsConcurrentDepends(outFence, jobs, count, JobFence(), kind);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& outFence, const JobDescription* jobs, unsigned count, const JobFence& dependsOn, int kind)
{
    // With nothing to schedule, outFence is left as it is and still stands for its earlier group.
    if (count == 0 || jobs == nullptr)
        return;
    if (outFence.HasGroup())
        SyncJobFence(outFence);
    outFence.Clear();
    if (JobSystem* system = JobSystemForScheduling())
        outFence = system->ScheduleDifferentJobsDepends(jobs, count, dependsOn, kind);
    else
        RunJobsHere(dependsOn, jobs, count);
}

JobFence JobSystem::ScheduleJobForEachDepends(JobForEachFunc function, void* userData, unsigned count, JobFunc completion, const JobFence& dependsOn, int kind)
{
    if (count == 0 && completion == nullptr)
        return JobFence();
    // The index shares its word with the flag, so 0x7FFFFFFF is the largest count. Beyond it
    // neither the jobs nor the completion run, and the returned fence is cleared.
    if (count > ~kJobIndexFlag)
    {
        ErrorString(Format("ScheduleJobForEach: %u jobs are more than a group can index", count));
        return JobFence();
    }
    // With no jobs the completion still runs, after the dependency, through a
    // single empty job.
    JobGroup* group = AllocateGroup(count > 0 ? count : 1, dependsOn.group, dependsOn.tag);
    if (group == nullptr)
    {
        RunForEachHere(dependsOn, function, userData, count, completion);
        return JobFence();
    }
    unsigned index = 0;
    for (JobNode* node = static_cast<JobNode*>(group->list.Load()); node != nullptr && count > 0; node = static_cast<JobNode*>(node->Next()), ++index)
    {
        node->function.forEach = function;
        node->userData = userData;
        node->index = index | kJobIndexFlag;
    }
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionData = userData;
        // The completion's own count, added before ScheduleGroup publishes the group. jobCount
        // stays as it was, so the pending counter and the wake-ups cover jobs only.
        group->count.fetch_add(1);
    }
    return ScheduleGroup(group, kind);
}

JobFence JobSystem::ScheduleDifferentJobsDepends(const JobDescription* jobs, unsigned count, const JobFence& dependsOn, int kind)
{
    if (count == 0 || jobs == nullptr)
        return JobFence();
    JobGroup* group = AllocateGroup(count, dependsOn.group, dependsOn.tag);
    if (group == nullptr)
    {
        RunJobsHere(dependsOn, jobs, count);
        return JobFence();
    }
    unsigned index = 0;
    // The group has exactly count nodes, so index stays within the caller's array. The entries are
    // copied, so the array may go away once this returns.
    for (JobNode* node = static_cast<JobNode*>(group->list.Load()); node != nullptr; node = static_cast<JobNode*>(node->Next()), ++index)
    {
        node->function.single = jobs[index].function;
        node->userData = jobs[index].userData;
        node->index = 0;
    }
    return ScheduleGroup(group, kind);
}
