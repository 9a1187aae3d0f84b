#include "Runtime/player/loading/LoadOperation.h"

#include "Runtime/core/object/Object.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

namespace
{
LoadClockFunction* s_Clock = nullptr;

uint64_t NowNanoseconds()
{
    return s_Clock != nullptr ? s_Clock() : TicksToNanoseconds(GetPlatformTicks());
}

// Registers and wakes one object the persistent manager has read
// completely (taking it registers and wakes it); an ID it no longer holds
// was integrated already.
bool IntegrateLoadedObject(InstanceID id)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->TakeCompletedQueuedObject(id);
    return true;
}

// Procedural textures still being generated keep a load from completing.
bool ProceduralTexturesBusy()
{
    const SubstanceSystem* procedural = GetSubstanceSystem();
    return procedural != nullptr && procedural->IsProcessing();
}
} // namespace

void SetLoadOperationClockForTests(LoadClockFunction* clock)
{
    s_Clock = clock;
}

void LoadOperation::QueueForIntegration(const InstanceID* ids, size_t count)
{
    Mutex::AutoLock lock(m_QueueMutex);
    for (size_t i = 0; i < count; ++i)
    {
        if (m_EverQueued.insert(ids[i]).second)
            m_AwaitingIntegration.push_back(ids[i]);
    }
}

size_t LoadOperation::GetPendingIntegrationCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_AwaitingIntegration.size() - m_ReadPosition;
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    // Objects are taken over only once the background step has finished:
    // while it reads, a reference it resolves may still need an object the
    // persistent manager holds, and there is no way to take its loading
    // lock without waiting.
    if (GetState() == kWaitingOrPerforming)
        return GetPendingIntegrationCount() == 0;
    const uint64_t start = NowNanoseconds();
    for (;;)
    {
        InstanceID id;
        {
            // Held only to take one entry: the preload thread never waits
            // on an integration.
            Mutex::AutoLock lock(m_QueueMutex);
            if (m_ReadPosition == m_AwaitingIntegration.size())
                return !ProceduralTexturesBusy();
            const int64_t elapsedMs = static_cast<int64_t>((NowNanoseconds() - start) / 1000000);
            if (elapsedMs >= budgetMs)
                return false;
            id = m_AwaitingIntegration[m_ReadPosition];
        }
        if (!IntegrateLoadedObject(id))
            return false;
        Mutex::AutoLock lock(m_QueueMutex);
        ++m_ReadPosition;
    }
}

void LoadOperation::FreeIntegrationQueues()
{
    Mutex::AutoLock lock(m_QueueMutex);
    std::vector<InstanceID>().swap(m_AwaitingIntegration);
    std::unordered_set<InstanceID>().swap(m_EverQueued);
    m_ReadPosition = 0;
}
