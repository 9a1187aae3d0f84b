// Job system: groups, fences, dependencies, the batch dispatcher and fence
// lists. Every wait is bounded by construction: gated jobs spin on a flag the
// test opens before it waits on them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/core/threads/JobBatchDispatcher.h"
#include "Runtime/core/threads/JobFenceList.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Tests/common/LogCapture.h"
#include "Tests/common/ProcessThreads.h"

namespace
{
    // Gives each test a global job system, which the free scheduling functions use. Jobs point at
    // locals of the test, so a test has to wait for its fences before those locals go away. Tests
    // written with plain TEST build their own system or check what happens without one.
    class JobSystemTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            CreateJobSystem();
            ASSERT_NE(GetJobSystem(), nullptr);
        }
        void TearDown() override { DestroyJobSystem(); }
    };

    struct Gate
    {
        std::atomic<bool> open{false};
    };

    // Occupies the thread that runs it until the gate opens. This lets a test hold a group
    // unfinished for as long as it needs. The gate has to be opened before anyone waits for that
    // group.
    void WaitAtGate(void* data)
    {
        Gate* gate = static_cast<Gate*>(data);
        while (!gate->open.load())
            std::this_thread::yield();
    }

    void CountUp(void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }
    void CountUpForEach(void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }

    struct ForEachRecord
    {
        // One counter per index, so no more than 100 items may be scheduled with this record.
        std::atomic<int> hits[100] = {};
        std::atomic<int> done{0};
        std::atomic<int> completions{0};
        // The start value of -1 tells a completion that never ran from one that ran before any job
        // was done.
        std::atomic<int> doneAtCompletion{-1};
    };

    void RecordIndex(void* data, unsigned index)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(data);
        record->hits[index].fetch_add(1);
        record->done.fetch_add(1);
    }

    void RecordCompletion(void* data)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(data);
        record->completions.fetch_add(1);
        // Keeps the number of finished jobs as the completion saw it. A completion that came too
        // early would leave a number below 100 here, even though done reaches 100 later.
        record->doneAtCompletion.store(record->done.load());
    }

    const char* KindName(int kind) { return kind == kScheduleImmediate ? "immediate" : "deferred"; }
}

TEST_F(JobSystemTest, ForEachRunsEveryIndexOnceAndTheCompletionOnceAfterAll)
{
    for (int kind : {kScheduleDeferred, kScheduleImmediate})
    {
        ForEachRecord record;
        JobFence fence;
        ScheduleJobForEach(fence, RecordIndex, &record, 100, RecordCompletion, kind);
        ASSERT_TRUE(fence.HasGroup());
        SyncJobFence(fence);
        // Syncing both waits for the group and clears the fence, so the same fence can be used for
        // the next schedule.
        EXPECT_FALSE(fence.HasGroup());
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(record.hits[i].load(), 1) << KindName(kind) << " index " << i;
        EXPECT_EQ(record.completions.load(), 1) << KindName(kind);
        EXPECT_EQ(record.doneAtCompletion.load(), 100) << KindName(kind);
    }
}

TEST_F(JobSystemTest, ForEachWithoutItemsStillRunsItsCompletionAfterTheDependency)
{
    Gate gate;
    JobFence dependency;
    ScheduleJob(dependency, WaitAtGate, &gate);
    ForEachRecord record;
    JobFence fence;
    ScheduleJobForEachDepends(fence, RecordIndex, &record, 0, RecordCompletion, dependency);
    ASSERT_TRUE(fence.HasGroup());
    // The group consists of its completion alone. It has to stay pending while the dependency is
    // held at the gate.
    EXPECT_EQ(record.completions.load(), 0);
    gate.open = true;
    SyncJobFence(fence);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_EQ(record.done.load(), 0);
    // Syncing the later fence was enough: the completion could run only after the dependency had
    // ended.
    EXPECT_TRUE(IsJobFenceDone(dependency));

    // Nothing to run and nothing to complete: no group at all.
    ScheduleJobForEach(fence, RecordIndex, &record, 0, nullptr);
    EXPECT_FALSE(fence.HasGroup());
    // An array can't have zero elements in C++, so one unused entry stands here and the count
    // passed is 0.
    JobDescription none[1] = {};
    ScheduleDifferentJobsConcurrent(fence, none, 0);
    EXPECT_FALSE(fence.HasGroup());
}

namespace
{
    // Three groups in a chain: A (gated) <- B <- C. Each job of a later
    // group notes how many jobs of the group before it had finished.
    struct Chain
    {
        Gate gate;
        std::atomic<int> finishedA{0};
        std::atomic<int> finishedB{0};
        // Starts far above the six jobs of A, so the first job of B is sure to lower it.
        std::atomic<int> minSeenByB{1000};
        std::atomic<int> seenByC{-1};
        std::atomic<bool> startedB{false};
        std::atomic<bool> startedC{false};
    };

    // Lowers target to value unless it is already that low. A failed exchange loads the current
    // number into seen, and the loop tests again. For example, with target 1000 and value 6,
    // another thread may store 5 first: seen becomes 5, 6 < 5 fails, and the 5 stays.
    void StoreMin(std::atomic<int>& target, int value)
    {
        int seen = target.load();
        while (value < seen && !target.compare_exchange_weak(seen, value))
        {
        }
    }

    void ChainA(void* data, unsigned index)
    {
        Chain* chain = static_cast<Chain*>(data);
        // Only job 0 waits. The other five may finish early, so finishedA can stand at 5 while the
        // gate is shut but can't reach 6.
        if (index == 0)
            WaitAtGate(&chain->gate);
        chain->finishedA.fetch_add(1);
    }

    void ChainB(void* data, unsigned)
    {
        Chain* chain = static_cast<Chain*>(data);
        chain->startedB = true;
        // The minimum over all jobs of B is kept, so a single job that started too early is enough
        // to fail the test.
        StoreMin(chain->minSeenByB, chain->finishedA.load());
        chain->finishedB.fetch_add(1);
    }

    void ChainC(void* data)
    {
        Chain* chain = static_cast<Chain*>(data);
        chain->startedC = true;
        chain->seenByC = chain->finishedB.load();
    }
}

TEST_F(JobSystemTest, ADependentGroupStartsOnlyAfterItsDependencyEnded)
{
    struct Case { int a; int b; int c; };
    // The kinds are mixed as well as uniform, because a group may depend on one that was scheduled
    // the other way.
    const Case cases[] = {
        {kScheduleDeferred, kScheduleDeferred, kScheduleDeferred},
        {kScheduleImmediate, kScheduleImmediate, kScheduleImmediate},
        {kScheduleDeferred, kScheduleImmediate, kScheduleImmediate},
        {kScheduleImmediate, kScheduleDeferred, kScheduleImmediate},
        {kScheduleDeferred, kScheduleDeferred, kScheduleImmediate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << KindName(c.a) << "/" << KindName(c.b) << "/" << KindName(c.c));
        Chain chain;
        JobFence a, b, cFence;
        // The fences have to be filled in this order, since each call takes the fence of the one
        // before as its dependency.
        ScheduleJobForEach(a, ChainA, &chain, 6, nullptr, c.a);
        ScheduleJobForEachDepends(b, ChainB, &chain, 5, nullptr, a, c.b);
        ScheduleJobDepends(cFence, ChainC, &chain, b, c.c);
        // A can't end while its first job is held at the gate.
        EXPECT_FALSE(IsJobFenceDone(a));
        EXPECT_FALSE(IsJobFenceDone(cFence));
        EXPECT_FALSE(chain.startedB.load());
        EXPECT_FALSE(chain.startedC.load());
        chain.gate.open = true;
        // Waiting for the end of the chain covers all of it, so a and b have to read as done
        // without having been waited for.
        SyncJobFence(cFence);
        // Six is the full size of A and five the full size of B. Smaller numbers would mean that a
        // later group overlapped the one before it.
        EXPECT_EQ(chain.minSeenByB.load(), 6);
        EXPECT_EQ(chain.seenByC.load(), 5);
        EXPECT_TRUE(IsJobFenceDone(a));
        EXPECT_TRUE(IsJobFenceDone(b));
        SyncJobFence(a);
        SyncJobFence(b);
    }
}

TEST_F(JobSystemTest, AFenceStaysCompleteWhenItsGroupIsReused)
{
    JobFence first;
    std::atomic<int> ran{0};
    ScheduleJob(first, CountUp, &ran);
    // The copy keeps the group and tag of the first job after the sync below has cleared the
    // original.
    JobFence kept = first;
    SyncJobFence(first);

    // Groups are recycled through a shared free stack. Holding every group
    // taken drains it, so the completed group is handed out again soon.
    bool reused = false;
    Gate gate;
    // Groups held here stay unfinished behind the shut gate, so none of them can go back to the
    // free stack during the search.
    std::vector<JobFence> held;
    // The bound turns a group that never comes back into a failed check at the end instead of an
    // endless loop.
    for (int i = 0; i < 4096 && !reused; ++i)
    {
        // The worker that finished the first group returns it to the free
        // stack after the fence reads done: on a busy or single core it
        // needs the processor for that.
        std::this_thread::yield();
        JobFence fence;
        ScheduleJob(fence, WaitAtGate, &gate);
        held.push_back(fence);
        if (fence.group != kept.group)
            continue;
        reused = true;
        // Both fences now name the same group and differ in their tag. The old one has to read as
        // done while the new job is still at the gate. The wait on it must return at once: if it
        // waited for the new job, the test would hang, as the gate opens only after the loop.
        EXPECT_TRUE(IsJobFenceDone(kept));
        WaitJobFence(kept);
        EXPECT_FALSE(IsJobFenceDone(fence));
    }
    gate.open = true;
    for (JobFence& fence : held)
        SyncJobFence(fence);
    EXPECT_TRUE(reused);
    EXPECT_EQ(ran.load(), 1);

    // A fence that never had a group counts as done, and syncing it returns at once.
    JobFence cleared;
    SyncJobFence(cleared);
    EXPECT_TRUE(IsJobFenceDone(cleared));
}

namespace
{
    struct Nested
    {
        std::atomic<int> inner{0};
    };

    // Waiting inside a job: the worker runs other jobs while it waits.
    void ScheduleAndWaitInside(void* data, unsigned)
    {
        Nested* nested = static_cast<Nested*>(data);
        JobFence fence;
        // The fence and the wait are local to each outer job, so eight such groups can be under
        // way together. All of them add to the one shared counter.
        ScheduleJobForEach(fence, CountUpForEach, &nested->inner, 16, nullptr);
        SyncJobFence(fence);
    }
}

TEST_F(JobSystemTest, JobsMayScheduleAndWaitForOtherJobs)
{
    Nested nested;
    JobFence fence;
    // If a waiting job just blocked its worker, enough outer jobs could take up every worker and
    // leave none for the inner ones. The expected total is 8 x 16 = 128.
    ScheduleJobForEach(fence, ScheduleAndWaitInside, &nested, 8, nullptr);
    SyncJobFence(fence);
    EXPECT_EQ(nested.inner.load(), 8 * 16);
}

TEST_F(JobSystemTest, ManyThreadsScheduleDependentChains)
{
    const int kThreads = 4;
    const int kRounds = 200;
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread builds a chain of its own, and the counter is all they share. The two
        // constants need no capture, as their values are known when compiling.
        threads.emplace_back([&total] {
            JobFence previous;
            for (int round = 0; round < kRounds; ++round)
            {
                JobFence next;
                // The remainder serves as the schedule kind, so neighbouring rounds use different
                // kinds. In the first round the dependency is an empty fence.
                ScheduleJobForEachDepends(next, CountUpForEach, &total, 3, nullptr, previous, round % 2);
                // The older fence is dropped without a wait. That loses nothing, because the newer
                // group can't end before it.
                previous = next;
                // Waits in rounds 15, 31 and so on, so a thread has no more than 16 unfinished
                // groups at a time.
                if (round % 16 == 15)
                    SyncJobFence(previous);
            }
            // 200 rounds are twelve times 16 plus 8, so the last eight groups are waited for here.
            // Without this the thread could end with its jobs still to run.
            SyncJobFence(previous);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(total.load(), kThreads * kRounds * 3);
}

TEST_F(JobSystemTest, TheBatchDispatcherHandsJobsOverOnTheKick)
{
    std::atomic<int> ran{0};
    JobFence fences[8];
    {
        JobBatchDispatcher dispatcher(0, -1);
        for (JobFence& fence : fences)
            dispatcher.ScheduleJob(fence, CountUp, &ran);
        // Not handed over yet: no worker can see them.
        EXPECT_EQ(ran.load(), 0);
        // A waiter does not need the kick: it releases the job itself.
        SyncJobFence(fences[3]);
        // Exactly one job ran: the waiter released the job behind its own fence and left the other
        // seven for the kick.
        EXPECT_EQ(ran.load(), 1);
        dispatcher.KickJobs();
        // Fence 3 was cleared by the sync above, so syncing it again here returns at once.
        for (JobFence& fence : fences)
            SyncJobFence(fence);
        EXPECT_EQ(ran.load(), 8);
    }

    // Only the gate and startedC of this chain are used. No group B is scheduled.
    Chain chain;
    JobFence a, c;
    {
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJob(a, WaitAtGate, &chain.gate);
        dispatcher.ScheduleJobDepends(c, ChainC, &chain, a);
        // The destructor kicks.
    }
    EXPECT_FALSE(IsJobFenceDone(c));
    EXPECT_FALSE(chain.startedC.load());
    // The gate has to open before the sync, because the job behind c can't start until the gated
    // one has ended.
    chain.gate.open = true;
    SyncJobFence(c);
    EXPECT_TRUE(chain.startedC.load());
    EXPECT_TRUE(IsJobFenceDone(a));
    SyncJobFence(a);
}

TEST_F(JobSystemTest, AFenceListCombinesItsFences)
{
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    JobFence listFence;
    // The second argument is the number of fences the list can hold.
    JobFenceList* list = JobFenceList::Create(listFence, 2);
    ASSERT_NE(list, nullptr);
    // A default fence as the dependency means there is nothing to wait for.
    JobFenceList::AddForEachDepends(list, CountUpForEach, &first, 10, JobFence(), nullptr, kScheduleDeferred);
    JobFenceList::AddForEachDepends(list, CountUpForEach, &second, 7, JobFence(), nullptr, kScheduleImmediate);
    // Gives listFence a group that ends after all the groups added to the list. Syncing that one
    // fence is then enough to read both counters.
    JobFenceList::ScheduleCombined(listFence, list, kScheduleDeferred);
    ASSERT_TRUE(listFence.HasGroup());
    SyncJobFence(listFence);
    EXPECT_EQ(first.load(), 10);
    EXPECT_EQ(second.load(), 7);

    // One more group than the list holds: reported, and still covered.
    std::atomic<int> overflow{0};
    list = JobFenceList::Create(listFence, 1);
    LogCapture capture;
    JobFenceList::AddForEachDepends(list, CountUpForEach, &overflow, 5, JobFence(), nullptr, kScheduleDeferred);
    // This second group goes beyond the capacity of 1. The total of 5 + 5 = 10 after a single sync
    // shows that the combined fence still waits for it.
    JobFenceList::AddForEachDepends(list, CountUpForEach, &overflow, 5, JobFence(), nullptr, kScheduleDeferred);
    JobFenceList::ScheduleCombined(listFence, list, kScheduleDeferred);
    SyncJobFence(listFence);
    EXPECT_EQ(overflow.load(), 10);
    EXPECT_TRUE(capture.Contains("JobFenceList: no room for another fence (capacity 1)"));

    // A list without room for any fence is not created at all.
    EXPECT_EQ(JobFenceList::Create(listFence, 0), nullptr);
}

TEST(JobSystem, InstancesFollowTheirSettings)
{
    struct Case { JobQueueKind kind; int processors; const char* queue; const char* worker; uint32_t workers; size_t block; int priority; int stopMode; };
    // The main queue takes one worker fewer than there are processors, but at least 1 and at most
    // 128: 8 gives 7, 1 gives 1 and 300 gives 128. The background queue takes one per processor.
    // The other two are checked with six processors, where they have 1 and 16.
    const Case cases[] = {
        {kJobQueueMain, 8, "Norva Job System", "Worker Thread", 7, 256 * 1024, Thread::kNormalPriority, JobSystem::kQuitNow},
        {kJobQueueMain, 1, "Norva Job System", "Worker Thread", 1, 256 * 1024, Thread::kNormalPriority, JobSystem::kQuitNow},
        {kJobQueueMain, 300, "Norva Job System", "Worker Thread", 128, 256 * 1024, Thread::kNormalPriority, JobSystem::kQuitNow},
        {kJobQueueBackgroundWorkers, 6, "Background Workers", "BackgroundWorker", 6, 32 * 1024, Thread::kLowestPriority, JobSystem::kQuitNow},
        {kJobQueueCloud, 6, "CloudJobScheduler", "Worker Thread", 1, 32 * 1024, Thread::kBelowNormalPriority, JobSystem::kQuitWhenIdle},
        {kJobQueueWebRequests, 6, "NorvaWebRequestJobs", "Worker Thread", 16, 32 * 1024, Thread::kNormalPriority, JobSystem::kQuitNow},
    };
    for (const Case& c : cases)
    {
        JobQueueSettings settings = GetJobQueueSettings(c.kind, c.processors);
        EXPECT_STREQ(settings.queueName, c.queue);
        EXPECT_STREQ(settings.workerName, c.worker);
        EXPECT_EQ(settings.workerCount, c.workers) << c.queue << " with " << c.processors << " processors";
        EXPECT_EQ(settings.workerBlockSize, c.block) << c.queue;
        EXPECT_EQ(settings.workerPriority, c.priority) << c.queue;
        EXPECT_EQ(settings.stopMode, c.stopMode) << c.queue;
    }
}

TEST(JobSystem, StoppingWhenIdleFinishesQueuedJobsAndStoppingNowDropsThem)
{
    struct Case { int mode; int expectedRuns; };
    // The same fifty jobs are queued in both cases. Stopping when idle runs all of them, stopping
    // now runs none.
    const Case cases[] = {{JobSystem::kQuitWhenIdle, 50}, {JobSystem::kQuitNow, 0}};
    for (const Case& c : cases)
    {
        JobSystem* cloud = CreateJobQueue(kJobQueueCloud);
        ASSERT_NE(cloud, nullptr);
        // The test depends on there being one worker. A second one could run the counting jobs
        // while the first is held at the gate.
        ASSERT_EQ(cloud->GetWorkerCount(), 1u);
        Gate gate;
        std::atomic<int> ran{0};
        JobDescription gateJob = {WaitAtGate, &gate};
        // The gate job goes in first, so that the worker is held by it when the counting jobs
        // arrive behind it.
        cloud->ScheduleDifferentJobsDepends(&gateJob, 1, JobFence(), kScheduleDeferred);
        cloud->ScheduleJobForEachDepends(CountUpForEach, &ran, 50, nullptr, JobFence(), kScheduleDeferred);

        // The only worker is held at the gate until the stop is under way.
        std::thread stopper([cloud, &c] { cloud->Stop(c.mode); });
        // The gate may open only once the stop mode is visible. If it opened earlier, the worker
        // could run some of the fifty jobs before it learned that it should drop them.
        while (cloud->GetQuitMode() != c.mode)
            std::this_thread::yield();
        gate.open = true;
        // Stop runs on a second thread because it can't finish while the worker is held at the
        // gate, which this thread has to open.
        stopper.join();
        EXPECT_EQ(ran.load(), c.expectedRuns) << "stop mode " << c.mode;
        DestroyJobQueue(kJobQueueCloud, cloud);
    }
}

TEST(JobSystem, WorkersStartWithTheFirstWorkScheduled)
{
    // The name sets these threads apart from others in the process. Its 14 characters fit in the
    // 15 that Linux keeps of a thread name.
    const std::string worker = "IdleJobsWorker";
    JobSystem system(6, 64 * 1024, -1, 0, "Idle Jobs", worker.c_str());
    EXPECT_EQ(system.GetWorkerCount(), 6u);
    // The worker count already says six, but that is the number asked for. No thread exists until
    // work is scheduled.
    EXPECT_EQ(CountThreadsNamed(worker), 0u);
    std::atomic<int> ran{0};
    JobFence fence = system.ScheduleJobForEachDepends(CountUpForEach, &ran, 12, nullptr, JobFence(), kScheduleImmediate);
    // A worker names itself once it runs.
    for (int i = 0; i < 1000 && CountThreadsNamed(worker) != 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountThreadsNamed(worker), 6u);
    system.WaitForGroup(fence.group, fence.tag);
    EXPECT_EQ(ran.load(), 12);
    system.Stop(JobSystem::kQuitNow);
    // Joined threads leave the task list as they exit.
    for (int i = 0; i < 1000 && CountThreadsNamed(worker) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountThreadsNamed(worker), 0u);
}

TEST(JobSystem, WorkersThatCannotStartLeaveTheWorkToTheThreadsThatScheduleIt)
{
    struct Case { int kind; int stopMode; };
    const Case cases[] = {{kScheduleImmediate, JobSystem::kQuitNow}, {kScheduleDeferred, JobSystem::kQuitWhenIdle}};
    for (const Case& c : cases)
    {
        // No address space holds a 64 TiB stack: no worker can be created.
        SetJobWorkerStackSizeForTests(size_t(1) << 46);
        LogCapture capture;
        JobSystem system(4, 64 * 1024, -1, 0, "Refused Jobs", "Worker Thread");
        std::atomic<int> ran{0};
        system.ScheduleJobForEachDepends(CountUpForEach, &ran, 20, nullptr, JobFence(), c.kind);
        // Thread creation is possible again from here on. The later schedule still runs without
        // workers, so a failed start is not tried a second time.
        SetJobWorkerStackSizeForTests(0);
        // Nothing waits for the fence here: with no workers the jobs have to be finished when the
        // schedule call returns.
        EXPECT_EQ(ran.load(), 20) << "kind " << c.kind;
        EXPECT_EQ(system.GetWorkerCount(), 0u);
        system.ScheduleJobForEachDepends(CountUpForEach, &ran, 5, nullptr, JobFence(), c.kind);
        // The count goes on from 20, so five more jobs bring it to 25.
        EXPECT_EQ(ran.load(), 25) << "kind " << c.kind;
        system.Stop(c.stopMode);
        // Four workers were wanted but one failure is logged. Starting gives up at the first
        // refusal, and the second schedule adds no further message.
        EXPECT_EQ(capture.Count("Could not create thread 'Worker Thread'"), 1u);
        EXPECT_EQ(capture.Count("Refused Jobs: 0 of 4 worker threads started"), 1u);
    }
}

TEST(JobSystem, WithoutAJobSystemWorkRunsOnTheCaller)
{
    // The test has meaning only without a global system, so one left over from an earlier test has
    // to stop it here.
    ASSERT_EQ(GetJobSystem(), nullptr);
    EXPECT_FALSE(JobSystem::ExecuteOneJob());
    EXPECT_FALSE(JobSystem::ProcessMainThreadQueue());
    EXPECT_EQ(GetJobWorkerCount(), 0u);
    // With no workers the whole range goes into one job, whatever its size.
    EXPECT_EQ(ComputeJobCount(1000, 10), 1);

    LogCapture capture;
    ForEachRecord record;
    JobFence fence;
    ScheduleJobForEach(fence, RecordIndex, &record, 4, RecordCompletion);
    // The work was already done inside the call, so there is no group to wait for. The counts
    // below are read without a sync for the same reason.
    EXPECT_FALSE(fence.HasGroup());
    EXPECT_EQ(record.done.load(), 4);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_TRUE(capture.Contains("no job system"));
}

namespace
{
    // Jobs that each hold their worker until every job of the group has
    // started: the group ends in time only when each job has a worker of its
    // own. The bound is a hang guard, far above any wake-up latency.
    struct Rendezvous
    {
        // Set before the group is scheduled and only read by the jobs, so it need not be atomic.
        int expected = 0;
        std::atomic<int> running{0};
        // The highest number of jobs any of them saw running at once. It reaches expected only if
        // all jobs overlapped.
        std::atomic<int> mostSeen{0};
        std::atomic<bool> release{false};
    };

    void MeetTheOthers(void* data, unsigned)
    {
        Rendezvous* meeting = static_cast<Rendezvous*>(data);
        // fetch_add returns the number before the addition, so 1 is added to count this job too.
        int seen = meeting->running.fetch_add(1) + 1;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A job leaves when it has seen everyone, when another job has released it, or after five
        // seconds.
        while (seen < meeting->expected && !meeting->release.load() && std::chrono::steady_clock::now() < giveUp)
        {
            std::this_thread::yield();
            seen = meeting->running.load();
        }
        // The first to see everyone lets the others go.
        if (seen >= meeting->expected)
            meeting->release = true;
        // Raises the shared maximum. A failed exchange loads the current number into most, so the
        // loop ends once that is no smaller than seen.
        int most = meeting->mostSeen.load();
        while (seen > most && !meeting->mostSeen.compare_exchange_weak(most, seen))
        {
        }
        // The count sinks as jobs leave, so one that has not yet seen the full number may never
        // see it. Setting release before this line is what lets such a job go.
        meeting->running.fetch_sub(1);
    }
}

TEST(JobSystem, AWideGroupReachesAWorkerPerJobAtOnce)
{
    // The scheduling thread never helps: it only waits for the jobs to
    // meet, so each must have been handed to a worker of its own.
    const unsigned kJobs = 7;
    struct Case { int kind; bool behindDependency; };
    const Case cases[] = {
        {kScheduleDeferred, false},
        {kScheduleImmediate, false},
        {kScheduleDeferred, true},
        {kScheduleImmediate, true},
    };
    // One system serves all the cases, so from the second case on the workers have to be woken
    // rather than newly started.
    JobSystem system(kJobs, 64 * 1024, -1, 0, "Meeting Jobs", "Worker Thread");
    ASSERT_EQ(system.GetWorkerCount(), kJobs);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << KindName(c.kind) << (c.behindDependency ? " behind a dependency" : ""));
        // Let the workers fall asleep, so that only the wake-up rule can
        // bring them back.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Gate gate;
        JobFence dependency;
        if (c.behindDependency)
        {
            // The gate job takes up one of the seven workers. That worker has to come back for the
            // meeting once the gate opens, or only six jobs could meet.
            JobDescription gateJob = {WaitAtGate, &gate};
            dependency = system.ScheduleDifferentJobsDepends(&gateJob, 1, JobFence(), c.kind);
        }
        Rendezvous meeting;
        meeting.expected = static_cast<int>(kJobs);
        // Without a dependency the fence passed here is empty, and the group can start at once.
        JobFence fence = system.ScheduleJobForEachDepends(MeetTheOthers, &meeting, kJobs, nullptr, dependency, c.kind);
        if (c.behindDependency)
        {
            // Gives a group that wrongly ignores its dependency time to start, so that the check
            // below can catch it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(meeting.running.load(), 0);
            gate.open = true;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The fence is polled, not synced, because a syncing thread may run jobs itself and would
        // then stand in for a missing worker. The limit of 60 seconds lies well above the five
        // after which a job gives up.
        while (!IsJobFenceDone(fence) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(meeting.mostSeen.load(), meeting.expected);
        // A failed case must not leave jobs behind for the next.
        meeting.release = true;
        gate.open = true;
        // The jobs hold pointers to the gate and the meeting of this round. Both groups have to
        // end before those go out of scope, and release and gate are opened first so that these
        // waits can't hang.
        SyncJobFence(fence);
        SyncJobFence(dependency);
    }
}
