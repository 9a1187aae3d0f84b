/*
 * Checks that signals are counted, dropped by a reset and refused after destruction, with a second
 * thread for the wait that is expected to block, since blocking the test's own thread would hang
 * the run.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"
#include "Tests/common/LogCapture.h"

namespace
{
    struct Waiter
    {
        Semaphore* semaphore;
        std::atomic<bool> returned{false};
    };

    void* WaitOnce(void* userData)
    {
        Waiter* waiter = static_cast<Waiter*>(userData);
        waiter->semaphore->WaitForSignal();
        waiter->returned.store(true);
        return nullptr;
    }
}

TEST(Semaphore, SignalBeforeWaitLetsTheWaitReturn)
{
    Semaphore semaphore;
    // Both signals must be kept: if they merged into one, the second wait would hang rather than
    // fail.
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
}

TEST(Semaphore, ResetDiscardsPendingSignals)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();

    Waiter waiter;
    waiter.semaphore = &semaphore;
    Thread thread;
    thread.Run(WaitOnce, &waiter);
    // Not a timing assertion: the waiter must still be blocked however long
    // this takes, because no signal survived the reset.
    Thread::Sleep(0.05);
    // A waiter that starts slowly can only hide a surviving signal here, never make this check
    // fail wrongly.
    EXPECT_FALSE(waiter.returned.load());
    semaphore.Signal();
    thread.WaitForExit();
    EXPECT_TRUE(waiter.returned.load());
}

TEST(Semaphore, UseAfterDestroyIsRefusedInsteadOfBlocking)
{
    Semaphore semaphore;
    semaphore.Destroy();
    {
        LogCapture capture;
        semaphore.Signal();
        semaphore.WaitForSignal();
        EXPECT_EQ(capture.Count("semaphore that was not created"), 2u);
    }
    semaphore.Create();
    semaphore.Signal();
    semaphore.WaitForSignal();
}
