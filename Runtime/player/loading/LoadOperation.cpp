#include "Runtime/player/loading/LoadOperation.h"

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/textures/AsyncUploadManager.h"
#include "Runtime/textures/Texture2D.h"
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
// was integrated already. False, nothing done, while the manager's queue is
// busy: the main thread does not wait for the loading thread.
bool IntegrateLoadedObject(InstanceID id)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return true;
    bool busy = false;
    manager->TryTakeCompletedQueuedObject(id, busy);
    return !busy;
}

bool IsLoadedObjectOfClass(const Object& object, int32_t classID)
{
    const TypeRecord* base = FindTypeByClassIDAny(classID);
    return base != nullptr && object.IsDerivedFrom(base);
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
            m_AwaitingIntegration.entries.push_back(ids[i]);
    }
}

void LoadOperation::QueueLoadedObject(Object& object)
{
    const InstanceID id = object.GetInstanceID();
    if (id == kInstanceIDNone)
        return;
    if (IsLoadedObjectOfClass(object, ClassID::Texture2D))
    {
        const AsyncUploadHandle fence = static_cast<Texture2D&>(object).GetAsyncUploadHandle();
        if (fence.value != 0)
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (m_EverQueued.insert(id).second)
                m_AwaitingUpload.entries.push_back({fence, id});
            return;
        }
    }
    if (!IsLoadedObjectOfClass(object, ClassID::AnimationClip) && !IsLoadedObjectOfClass(object, ClassID::Texture) && !IsLoadedObjectOfClass(object, ClassID::Mesh))
        return;
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_EverQueued.insert(id).second)
        m_AwaitingEarly.entries.push_back(id);
}

size_t LoadOperation::GetPendingIntegrationCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_AwaitingUpload.Pending() + m_AwaitingEarly.Pending() + m_AwaitingIntegration.Pending();
}

template<class Entry, class Ready>
bool LoadOperation::Drain(IntegrationQueue<Entry>& queue, uint64_t start, int32_t budgetMs, Ready ready)
{
    for (;;)
    {
        Entry entry;
        {
            // Held only to take one entry: the preload thread never waits
            // on an integration.
            Mutex::AutoLock lock(m_QueueMutex);
            if (queue.read == queue.entries.size())
                return true;
            const int64_t elapsedMs = static_cast<int64_t>((NowNanoseconds() - start) / 1000000);
            if (elapsedMs >= budgetMs)
                return false;
            entry = queue.entries[queue.read];
        }
        InstanceID id;
        if (!ready(entry, id) || !IntegrateLoadedObject(id))
            return false;
        Mutex::AutoLock lock(m_QueueMutex);
        ++queue.read;
    }
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    const uint64_t start = NowNanoseconds();
    const auto uploaded = [](const AwaitingUpload& entry, InstanceID& id) {
        id = entry.id;
        return AsyncUploadManager::IsRequestDone(entry.fence);
    };
    const auto plain = [](InstanceID entry, InstanceID& id) {
        id = entry;
        return true;
    };
    if (!Drain(m_AwaitingUpload, start, budgetMs, uploaded) || !Drain(m_AwaitingEarly, start, budgetMs, plain))
        return false;
    // The other objects are taken over only once the background step has
    // finished: waking them may resolve references to objects the loading
    // thread still holds, which would make the main thread wait for it.
    if (GetState() == kWaitingOrPerforming)
        return GetPendingIntegrationCount() == 0 && !ProceduralTexturesBusy();
    if (!Drain(m_AwaitingIntegration, start, budgetMs, plain))
        return false;
    return GetPendingIntegrationCount() == 0 && !ProceduralTexturesBusy();
}

void LoadOperation::FreeIntegrationQueues()
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_AwaitingUpload = IntegrationQueue<AwaitingUpload>();
    m_AwaitingEarly = IntegrationQueue<InstanceID>();
    m_AwaitingIntegration = IntegrationQueue<InstanceID>();
    std::unordered_set<InstanceID>().swap(m_EverQueued);
}
