/*
 * Keeps the record that finalisers write and tests read, under one lock because the two can run on
 * different threads, and drives the collector until a given id appears in it.
 */
#include "Tests/Platform/Trevix/TestState.h"

#include <atomic>
#include <map>
#include <mutex>

#include "Platform/Trevix/Gc.h"

namespace trxtest
{
namespace
{
std::mutex g_Lock;
std::map<int32_t, bool> g_Finalized; // id -> ran on the finaliser thread
} // namespace

void RecordFinalized(int32_t id)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Finalized[id] = trx::IsFinalizerThread();
}

bool WasFinalized(int32_t id, bool* onFinalizerThread)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    auto it = g_Finalized.find(id);
    if (it == g_Finalized.end())
        return false;
    if (onFinalizerThread)
        *onFinalizerThread = it->second;
    return true;
}

// Not inlined, so the buffer lies below the caller's frame, over what earlier calls left there;
// volatile keeps the writes from being optimised away.
__attribute__((noinline)) void ScrubStack()
{
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

bool CollectUntilFinalized(int32_t id, bool* onFinalizerThread)
{
    // Stops at the first round that finds the id, after 20 at most.
    for (int round = 0; round < 20; ++round)
    {
        ScrubStack();
        trx::CollectGarbage();
        trx::WaitForPendingFinalizers();
        if (WasFinalized(id, onFinalizerThread))
            return true;
    }
    return false;
}

std::vector<std::string>& StartupMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

int32_t NextFinalizableId()
{
    static std::atomic<int32_t> next{1000};
    return next++;
}
} // namespace trxtest
