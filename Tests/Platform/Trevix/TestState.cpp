#include "Tests/Platform/Trevix/TestState.h"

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
} // namespace trxtest
