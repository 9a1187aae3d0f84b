/*
 * Exercises the thread wrapper in two ways: static helpers are fed tables of inputs with expected
 * results, and running behaviour is observed by routines on real threads. Those routines reach
 * their data through the void pointer or through atomics at namespace scope. The test reads the
 * findings after WaitForExit, or after a semaphore signal in the self-join case, because only then
 * are the writes sure to be complete. Short checks of the tick clock and the processor count close
 * the set.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"
#include "Tests/common/LogCapture.h"

TEST(Thread, SleepSplitsIntoSecondsAndMicroseconds)
{
    struct Case { double seconds; time_t wholeSeconds; long microseconds; };
    // 2.000001 has no exact binary form, so its row checks that the single microsecond is not lost
    // in the conversion. Zero, negative and NaN inputs must all come out as no sleep at all.
    const Case cases[] = {
        {0.25, 0, 250000},
        {1.5, 1, 500000},
        {2.000001, 2, 1},
        {0.0, 0, 0},
        {-1.0, 0, 0},
        {NAN, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Both outputs start at -1, which no row expects, so a helper that returned early without
        // writing them would be caught.
        time_t wholeSeconds = -1;
        long microseconds = -1;
        Thread::SplitSleepTime(c.seconds, wholeSeconds, microseconds);
        EXPECT_EQ(wholeSeconds, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(microseconds, c.microseconds) << c.seconds;
    }
}

TEST(Thread, SchedulingPriorityTargets)
{
    struct Case { int priority; int expected; };
    // Policy range 1..99, thread started at 50.
    const Case cases[] = {
        {Thread::kHighestPriority, 99},
        {Thread::kNormalPriority, 50},
        {Thread::kBelowNormalPriority, 25},
        {Thread::kLowestPriority, 1},
        {3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thread::ComputeSchedulingPriority(c.priority, 1, 99, 50), c.expected) << c.priority;
}

TEST(Thread, PlatformNamesAreCutTo15Bytes)
{
    struct Case { const char* name; const char* expected; };
    // The second name has 16 bytes and loses just its last one, while the third has 15 and must
    // survive whole; together they pin the limit from both sides.
    const Case cases[] = {
        {"NorvaGfxDeviceWorker", "NorvaGfxDeviceW"},
        {"BackgroundWorker", "BackgroundWorke"},
        {"Exactly15Bytes!", "Exactly15Bytes!"},
        {"Worker Thread", "Worker Thread"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        char out[Thread::kMaxPlatformNameLength + 1];
        EXPECT_TRUE(Thread::MakePlatformThreadName(c.name, out));
        EXPECT_STREQ(out, c.expected);
    }
    char out[Thread::kMaxPlatformNameLength + 1];
    // A null name is reported through the return value, unlike the empty name above, which
    // succeeds and gives an empty string.
    EXPECT_FALSE(Thread::MakePlatformThreadName(nullptr, out));
}

namespace
{
    struct Observed
    {
        std::string osName;
        // Starts as true, the opposite of what the test expects, so a routine that never ran
        // cannot pass.
        bool onMainThread = true;
    };

    // Asks the system for the name from inside the thread, so the test sees what SetName and Run
    // really applied and not just what the wrapper stored.
    void* RecordNameAndIdentity(void* userData)
    {
        Observed* observed = static_cast<Observed*>(userData);
        char name[64] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        observed->osName = name;
        observed->onMainThread = Thread::CurrentThreadIsMainThread();
        return nullptr;
    }

    struct QuitPoller
    {
        Thread* thread;
        Semaphore started;
    };

    void* PollUntilQuit(void* userData)
    {
        QuitPoller* poller = static_cast<QuitPoller*>(userData);
        // Tells the test that the routine has been entered; from here on only the quit flag ends
        // the loop.
        poller->started.Signal();
        while (!poller->thread->IsQuitSignaled())
            Thread::Sleep(0.001);
        return nullptr;
    }
}

TEST(Thread, RunsNamedOffTheMainThread)
{
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    Observed observed;
    Thread thread;
    // The name is set before Run and is 20 bytes long, so the thread itself is expected to see the
    // first 15.
    thread.SetName("NorvaGfxDeviceWorker");
    EXPECT_FALSE(thread.IsRunning());
    thread.Run(RecordNameAndIdentity, &observed, 256 * 1024);
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(observed.osName, "NorvaGfxDeviceW");
    EXPECT_FALSE(observed.onMainThread);
    // A second wait has nothing left to join and must not touch the old handle.
    thread.WaitForExit();
}

namespace
{
    void* LowerOwnPriority(void* userData)
    {
        Thread* thread = static_cast<Thread*>(userData);
        thread->SetPriority(Thread::kBelowNormalPriority);
        return nullptr;
    }
}

// A routine may change its own thread's priority as it starts (the GI
// workers do): the handle it needs is stored before the routine runs.
TEST(Thread, ARoutineSetsItsOwnPriorityAsItStarts)
{
    // Each pass starts a fresh thread, which gives the race between the creator and the new
    // routine eight chances to show.
    for (int i = 0; i < 8; ++i)
    {
        Thread thread;
        ASSERT_TRUE(thread.Run(LowerOwnPriority, &thread));
        thread.WaitForExit();
        EXPECT_EQ(thread.GetPriority(), Thread::kBelowNormalPriority);
    }
}

TEST(Thread, WaitForExitCanSignalQuit)
{
    QuitPoller poller;
    Thread thread;
    poller.thread = &thread;
    thread.Run(PollUntilQuit, &poller);
    // Without this wait, quit could be raised before the routine began, and the join would not
    // prove that a running loop was stopped.
    poller.started.WaitForSignal();
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

namespace
{
    std::atomic<size_t> g_InitializedBlockSize{0};
    std::atomic<int> g_CleanupCalls{0};
    std::atomic<bool> g_RoutineSawInitialize{false};
    std::atomic<bool> g_RoutineSawCleanup{true};

    // The functions serve every thread that starts or ends meanwhile (workers
    // of other tests may still be ending): only the thread under test, known
    // by its block size, is recorded.
    constexpr size_t kTestedBlockSize = 32 * 1024;
    // Set-up and clean-up run on the thread they serve, so a thread-local flag carries the match
    // from one to the other; RecordCleanup gets no block size to compare.
    thread_local bool t_IsTestedThread = false;

    void RecordInitialize(size_t blockSize)
    {
        if (blockSize != kTestedBlockSize)
            return;
        t_IsTestedThread = true;
        g_InitializedBlockSize.store(blockSize);
    }
    void RecordCleanup()
    {
        if (t_IsTestedThread)
            g_CleanupCalls.fetch_add(1);
    }

    // Runs between the two recorders and notes which of them has already happened, which turns the
    // required order into two flags.
    void* CheckMemorySetUp(void*)
    {
        g_RoutineSawInitialize.store(g_InitializedBlockSize.load() != 0);
        g_RoutineSawCleanup.store(g_CleanupCalls.load() != 0);
        return nullptr;
    }
}

TEST(Thread, EveryThreadSetsUpAndCleansUpItsMemory)
{
    g_InitializedBlockSize.store(0);
    g_CleanupCalls.store(0);
    // Both flags are preset to the failing answer, so only a routine that ran in the right order
    // can turn them.
    g_RoutineSawInitialize.store(false);
    g_RoutineSawCleanup.store(true);
    Thread::SetThreadMemoryFunctions(RecordInitialize, RecordCleanup);
    Thread thread;
    // The default of 64 KiB differs from the tested 32 KiB, so threads that keep the default are
    // ignored by RecordInitialize.
    EXPECT_EQ(thread.GetTempAllocatorBlockSize(), 64u * 1024u);
    thread.SetTempAllocatorBlockSize(kTestedBlockSize);
    thread.Run(CheckMemorySetUp, nullptr);
    thread.WaitForExit();
    // Removed only after the join, since the clean-up function is called as the thread ends and
    // must still be registered then.
    Thread::SetThreadMemoryFunctions(nullptr, nullptr);

    EXPECT_EQ(g_InitializedBlockSize.load(), 32u * 1024u);
    EXPECT_TRUE(g_RoutineSawInitialize.load()) << "set-up runs before the routine";
    EXPECT_FALSE(g_RoutineSawCleanup.load()) << "clean-up runs after the routine";
    EXPECT_EQ(g_CleanupCalls.load(), 1);
}

TEST(Thread, FailedCreationLeavesNothingToJoin)
{
    Thread thread;
    thread.SetName("Unstartable");
    {
        LogCapture capture;
        // No address space can hold this stack.
        thread.Run(CheckMemorySetUp, nullptr, size_t(1) << 62);
        EXPECT_TRUE(capture.Contains("Could not create thread 'Unstartable'"));
    }
    EXPECT_FALSE(thread.IsRunning());
    // With no thread created there is nothing to wait for, so this call must return even though it
    // also asks for quit.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
}

namespace
{
    struct SelfJoin
    {
        Thread thread;
        Semaphore handleReady;
        Semaphore joined;
    };

    void* JoinMyself(void* userData)
    {
        SelfJoin* selfJoin = static_cast<SelfJoin*>(userData);
        // Holds the routine back until Run has returned in the test, so the self-join does not
        // overlap with the start of the thread.
        selfJoin->handleReady.WaitForSignal();
        selfJoin->thread.WaitForExit();
        selfJoin->joined.Signal();
        return nullptr;
    }
}

TEST(Thread, JoiningItselfIsLoggedAndFails)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer drops a thread whose join failed and then reports it as leaked";
#endif
    // Outlives the test: the thread ends on its own after the failed join.
    static SelfJoin selfJoin;
    selfJoin.thread.SetName("Loner");
    LogCapture capture;
    selfJoin.thread.Run(JoinMyself, &selfJoin);
    selfJoin.handleReady.Signal();
    // The test waits for this signal instead of joining: it shows that the failed join returned,
    // and that the messages logged on the other thread can be read.
    selfJoin.joined.WaitForSignal();

    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0].message, "***Thread 'Loner' tried to join itself!***");
    // Only the start of the second message is compared, as rfind with position 0 matches nowhere
    // else; the error text after it is left open.
    EXPECT_EQ(capture.Messages()[1].message.rfind("Error joining threads: ", 0), 0u);
    EXPECT_FALSE(selfJoin.thread.IsRunning());
}

TEST(PlatformTicks, MonotonicNanoseconds)
{
    EXPECT_EQ(TicksToNanoseconds(1234567), 1234567u);
    uint64_t before = GetPlatformTicks();
    Thread::Sleep(0.002);
    uint64_t after = GetPlatformTicks();
    // 0.002 seconds are 2,000,000 ns. Only a lower bound is checked, because the scheduler may
    // wake the thread much later.
    EXPECT_GE(TicksToNanoseconds(after - before), 2000000u) << "a sleep never ends early";
}

TEST(ProcessorCount, AtLeastOne)
{
    EXPECT_GE(GetProcessorCount(), 1);
}
