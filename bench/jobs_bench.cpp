// Job dispatch overhead: 10^5 tiny jobs through the job system against a bare
// std::thread pool (mutex, condition variable, FIFO of tasks) with as many
// workers, both doing the same work. Reported as ratios (job system / pool).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobBatchDispatcher.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"

namespace
{
// Sizes the slot arrays and the submission loops of both sides, so their times compare like for
// like.
constexpr unsigned kJobs = 100000;

// Measures on the steady clock, which is never set back, so a change of system time can't give a
// negative or inflated round.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The work of one job: a few arithmetic steps written to the job's own slot.
inline void TinyWork(uint64_t* slots, unsigned index)
{
    // The result depends on the index alone, so the job system and the pool leave identical values
    // in the slots. Distinct indices touch distinct slots, which is why the jobs need no lock
    // among themselves.
    uint64_t value = index;
    // Unsigned arithmetic wraps modulo 2^64, so the overflow in these steps is well defined.
    for (int i = 0; i < 8; ++i)
        value = value * 6364136223846793005ull + 1442695040888963407ull;
    slots[index] = value;
}

// Adapts TinyWork to the for-each signature: data is the shared slot array and index picks the
// element.
void TinyForEach(void* data, unsigned index) { TinyWork(static_cast<uint64_t*>(data), index); }

// A singly scheduled job gets one pointer and no index, so both values travel in this struct. It
// must stay at its address until the job has run.
struct SingleJob
{
    uint64_t* slots;
    unsigned index;
};

void TinySingle(void* data)
{
    SingleJob* job = static_cast<SingleJob*>(data);
    TinyWork(job->slots, job->index);
}

// One mutex guards the queue, the outstanding count and the quit flag. Workers sleep on m_Wake and
// the submitting thread sleeps on m_Idle, so a wake-up meant for one kind of waiter never goes to
// the other.
class BarePool
{
public:
    // At least one worker is needed for progress: Submit just queues, and no task runs on the
    // calling thread.
    explicit BarePool(unsigned workers)
    {
        // Threads start in the body, when every member is already built. Starting them in the
        // initialiser list would let Work use the mutex and conditions before they exist, since
        // m_Threads is declared ahead of them.
        for (unsigned i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }

    // Tasks still queued are run before the threads end, because Work returns only once the queue
    // is empty. The joins must finish before the mutex and conditions are destroyed.
    ~BarePool()
    {
        {
            // The flag changes under the lock so that a worker which has just found nothing to do
            // can't miss it between its test and its sleep.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    // The count goes up in the same locked section as the push. Otherwise a fast worker could
    // finish the task and decrement first, wrapping the unsigned count below zero.
    void Submit(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back(std::move(task));
            ++m_Outstanding;
        }
        // Notifying after the lock is released spares the woken worker an immediate block on the
        // mutex.
        m_Wake.notify_one();
    }

    // Waits on the count and not on the queue, which is already empty while the last tasks are
    // still running. With nothing outstanding it returns at once.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Idle.wait(lock, [this] { return m_Outstanding == 0; });
    }

private:
    void Work()
    {
        // The lock is held throughout the loop except while a task runs, so each test and change
        // of shared state happens under it.
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
            // The wait ends on quit or on a non-empty queue, so an empty queue here means the pool
            // is quitting.
            if (m_Tasks.empty())
                return;
            // The task is moved out before pop_front destroys the queue's element, and the local
            // copy then stays valid without the lock.
            std::function<void()> task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            // Without this unlock the tasks would run one at a time and Submit would block behind
            // them.
            lock.unlock();
            task();
            lock.lock();
            // The count drops after the task has run, so zero means finished and not merely taken.
            // It may touch zero midway through a submission loop when workers keep up; that wakes
            // no one, as WaitIdle is called after the last Submit.
            if (--m_Outstanding == 0)
                m_Idle.notify_all();
        }
    }

    std::vector<std::thread> m_Threads;
    std::deque<std::function<void()>> m_Tasks;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    size_t m_Outstanding = 0;
    bool m_Quit = false;
};

// Times submission as well as execution, matching the job system's rounds, which also include
// scheduling. The pool must be idle on entry, or earlier tasks would count too.
double RunPool(BarePool& pool, uint64_t* slots)
{
    auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < kJobs; ++i)
        pool.Submit([slots, i] { TinyWork(slots, i); });
    pool.WaitIdle();
    return Seconds(start);
}

// One for-each group of 10^5 jobs.
void JobsForEachVsPool(benchmark::State& state)
{
    std::vector<uint64_t> slots(kJobs);
    // Built outside the timed loop so that thread creation isn't charged to the pool. Its workers
    // are blocked on m_Wake while the job system has its turn.
    BarePool pool(GetJobWorkerCount());
    double jobs = 0;
    double bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        JobFence fence;
        ScheduleJobForEach(fence, TinyForEach, slots.data(), kJobs, nullptr);
        // The slots are handed to the pool next, so the group must be finished here; otherwise two
        // threads could write the same slot.
        SyncJobFence(fence);
        const double round = Seconds(start);
        jobs += round;
        bare += RunPool(pool, slots.data());
        benchmark::DoNotOptimize(slots.data());
        // The benchmark's own time is the job system's half alone; the pool's half shows up just
        // in the ratio.
        state.SetIterationTime(round);
    }
    state.counters["workers"] = GetJobWorkerCount();
    // A ratio of totals, so long rounds weigh more than short ones. With 20 ms of jobs and 100 ms
    // of pool work it reads 0.2.
    state.counters["jobs_vs_pool"] = jobs / bare;
}
BENCHMARK(JobsForEachVsPool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// 10^5 separately scheduled jobs, each its own group, through the batch dispatcher.
void JobsDispatchedOneByOneVsPool(benchmark::State& state)
{
    std::vector<uint64_t> slots(kJobs);
    // Filled before any round and never resized afterwards, since the jobs hold pointers to its
    // elements.
    std::vector<SingleJob> singles(kJobs);
    std::vector<JobFence> fences(kJobs);
    for (unsigned i = 0; i < kJobs; ++i)
        singles[i] = {slots.data(), i};
    BarePool pool(GetJobWorkerCount());
    double jobs = 0;
    double bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        {
            // The inner scope ends the dispatcher's life before the fences are waited on, and the
            // cost of its destructor counts in the round.
            JobBatchDispatcher dispatcher(0, 64);
            for (unsigned i = 0; i < kJobs; ++i)
                dispatcher.ScheduleJob(fences[i], TinySingle, &singles[i]);
        }
        // Each job has its own fence, so all of them are waited on; the round ends when the
        // slowest job is done.
        for (JobFence& fence : fences)
            SyncJobFence(fence);
        const double round = Seconds(start);
        jobs += round;
        bare += RunPool(pool, slots.data());
        benchmark::DoNotOptimize(slots.data());
        state.SetIterationTime(round);
    }
    state.counters["workers"] = GetJobWorkerCount();
    state.counters["jobs_vs_pool"] = jobs / bare;
}
BENCHMARK(JobsDispatchedOneByOneVsPool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Seven deferred 50 ms jobs on seven sleeping workers, the scheduling thread
// not helping: with a worker reached per job at once the group takes about
// one job's time. Reports the time to the group's end and to the last start.
struct SlowJobs
{
    // Written before the group is scheduled and only read by the jobs, so it needs no atomic.
    std::chrono::steady_clock::time_point scheduled;
    std::atomic<int64_t> lastStartMicroseconds{0};
};

void SlowJob(void* data, unsigned)
{
    SlowJobs* jobs = static_cast<SlowJobs*>(data);
    const int64_t started = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - jobs->scheduled).count();
    // Keeps the maximum of all start times without a lock. If seen is 120 and started is 300, the
    // exchange stores 300; if another job puts 400 there first, the exchange fails, reloads seen
    // as 400 and the loop ends with 400 kept.
    int64_t seen = jobs->lastStartMicroseconds.load();
    while (started > seen && !jobs->lastStartMicroseconds.compare_exchange_weak(seen, started))
    {
    }
    // Sleeps after recording, so a job's own 50 ms never enters its start time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void JobsWideDeferredGroupStart(benchmark::State& state)
{
    constexpr unsigned kWide = 7;
    // A system of its own with seven workers, so the result doesn't depend on how many workers the
    // global one has.
    JobSystem system(kWide, 64 * 1024, -1, 0, "Wide Group Bench", "Worker Thread");
    double lastStart = 0;
    for (auto _ : state)
    {
        // Asleep again before each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Lives on this stack frame while the workers write to it, so the round must not end
        // before the group is done.
        SlowJobs jobs;
        jobs.scheduled = std::chrono::steady_clock::now();
        JobFence fence = system.ScheduleJobForEachDepends(SlowJob, &jobs, kWide, nullptr, JobFence(), kScheduleDeferred);
        // Polls with sleeps in place of SyncJobFence to keep this thread out of the work. The
        // polling step adds roughly 0.2 ms or more of uncertainty to the measured time.
        while (!IsJobFenceDone(fence))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(Seconds(jobs.scheduled));
        // Microseconds to milliseconds: a last start at 1500 adds 1.5. Read after the fence is
        // done, when no job can still raise it.
        lastStart += double(jobs.lastStartMicroseconds.load()) / 1000.0;
        SyncJobFence(fence);
    }
    state.counters["last_start_ms"] = lastStart / double(state.iterations());
}
BENCHMARK(JobsWideDeferredGroupStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    // The thread and memory set-up comes before the job system, and the job system before the
    // benchmarks, which schedule on it through global functions. It is destroyed after the last
    // benchmark has returned.
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    CreateJobSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyJobSystem();
    return 0;
}
