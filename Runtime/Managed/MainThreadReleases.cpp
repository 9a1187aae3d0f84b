/*
 * Holds pairs of a release function and its record that were posted off the main thread, and runs
 * them there in batches. Posting appends under s_Lock and publishes the queue size in
 * s_PendingCount; the drain tests that count before it takes the lock.
 */
#include "Runtime/Managed/MainThreadReleases.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"

namespace
{
struct PendingRelease
{
    NativeRelease release;
    void* record;
};

std::mutex s_Lock;
std::vector<PendingRelease>& Pending()
{
    // Never destroyed: a finaliser may still post while the process exits.
    static auto* pending = new std::vector<PendingRelease>();
    return *pending;
}
// Read without the lock by the per-frame drain, so a frame with nothing
// queued costs one load.
std::atomic<size_t> s_PendingCount{0};
} // namespace

void ReleaseOnMainThread(NativeRelease release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread())
    {
        release(record);
        return;
    }
    std::lock_guard<std::mutex> guard(s_Lock);
    Pending().push_back({release, record});
    // Stored while the lock is held, so posts and drains cannot leave the count out of step with
    // the queue.
    s_PendingCount.store(Pending().size(), std::memory_order_release);
}

void RunQueuedNativeReleases()
{
    if (s_PendingCount.load(std::memory_order_acquire) == 0)
        return;
    if (!Thread::CurrentThreadIsMainThread())
    {
        ErrorString("Queued native releases can only run on the main thread.");
        return;
    }
    // Loops because another thread may post while a batch runs.
    while (s_PendingCount.load(std::memory_order_acquire) != 0)
    {
        std::vector<PendingRelease> batch;
        {
            std::lock_guard<std::mutex> guard(s_Lock);
            // Swapping empties the queue in one step, so the releases run without the lock and
            // posting threads do not wait for them.
            batch.swap(Pending());
            s_PendingCount.store(0, std::memory_order_release);
        }
        for (const PendingRelease& pending : batch)
            pending.release(pending.record);
    }
}

// Leaves out the batch being run, which has already been taken off the queue.
size_t GetQueuedNativeReleaseCount()
{
    return s_PendingCount.load(std::memory_order_acquire);
}
