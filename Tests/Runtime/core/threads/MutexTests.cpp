/*
 * Checks recursive locking and scoped release through a second thread, started and joined for each
 * probe, because the holder's own TryLock succeeds on a held mutex and so proves nothing.
 */
#include <gtest/gtest.h>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Thread.h"

namespace
{
    struct TryLockProbe
    {
        Mutex* mutex;
        bool taken;
    };

    void* TryLockFromOtherThread(void* userData)
    {
        TryLockProbe* probe = static_cast<TryLockProbe*>(userData);
        probe->taken = probe->mutex->TryLock();
        if (probe->taken)
            probe->mutex->Unlock();
        return nullptr;
    }

    bool OtherThreadCanTake(Mutex& mutex)
    {
        TryLockProbe probe = {&mutex, false};
        Thread thread;
        thread.Run(TryLockFromOtherThread, &probe);
        thread.WaitForExit();
        return probe.taken;
    }
}

TEST(Mutex, RecursiveLockNeedsAsManyUnlocksAndBlocksOthersWhileHeld)
{
    Mutex mutex;
    mutex.Lock();
    // The hold count is now 2. The first Unlock brings it to 1, which still refuses the other
    // thread, and the second frees the mutex.
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(OtherThreadCanTake(mutex));
    mutex.Unlock();
    EXPECT_FALSE(OtherThreadCanTake(mutex));
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(Mutex, AutoLockReleasesAtScopeEnd)
{
    Mutex mutex;
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_FALSE(OtherThreadCanTake(mutex));
    }
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}
