#pragma once
// A preload operation that reads objects on the preload thread and lets the
// main thread integrate (register and wake) them in time slices. The
// preload thread writes the IDs of objects ready for integration, the main
// thread drains them within its budget. Textures, meshes and animation
// clips are taken over while the rest is still being read (a texture once
// its upload has finished); everything else once the background step is
// done. The main thread never waits for the loading thread: an object the
// persistent manager is busy with waits for the next slice.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/player/loading/PreloadManager.h"

class Object;

class LoadOperation : public PreloadManagerOperation
{
public:
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    const char* GetDebugName() const override { return m_DebugName.c_str(); }
    void SetDebugName(const std::string& name) { m_DebugName = name; }

    // Preload thread: objects read and waiting for the main thread; an ID
    // queued before is not queued again.
    void QueueForIntegration(const InstanceID* ids, size_t count);
    // Preload thread, for each object as soon as it is read: queues the
    // kinds that are integrated early.
    void QueueLoadedObject(Object& object);
    size_t GetPendingIntegrationCount();
    // Instance IDs of the objects read from the operation's main file, in
    // file order (0 for objects that could not be read).
    const std::vector<InstanceID>& GetInstanceIDs() const { return m_InstanceIDs; }

protected:
    ~LoadOperation() override = default;
    void FreeIntegrationQueues();

    std::vector<InstanceID> m_InstanceIDs;

private:
    struct AwaitingUpload
    {
        AsyncUploadHandle fence;
        InstanceID id;
    };
    // One queue's entries and how far the main thread has taken them.
    template<class Entry>
    struct IntegrationQueue
    {
        std::vector<Entry> entries;
        size_t read = 0;
        size_t Pending() const { return entries.size() - read; }
    };
    // Takes entries of one queue while the budget lasts; false when time,
    // an unfinished upload or a busy persistent manager stopped it.
    template<class Entry, class Ready>
    bool Drain(IntegrationQueue<Entry>& queue, uint64_t start, int32_t budgetMs, Ready ready);

    Mutex m_QueueMutex;
    IntegrationQueue<AwaitingUpload> m_AwaitingUpload;
    IntegrationQueue<InstanceID> m_AwaitingEarly;
    IntegrationQueue<InstanceID> m_AwaitingIntegration;
    std::unordered_set<InstanceID> m_EverQueued;
    std::string m_DebugName;
};

// Monotonic nanoseconds for the loading operations' time slices; tests
// install a fake clock (null restores the real one).
typedef uint64_t LoadClockFunction();
void SetLoadOperationClockForTests(LoadClockFunction* clock);
