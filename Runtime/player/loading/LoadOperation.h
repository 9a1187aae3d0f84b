#pragma once
// A preload operation that reads objects on the preload thread and lets the
// main thread integrate (register and wake) them in time slices. The
// preload thread writes the IDs of objects ready for integration, the main
// thread drains them within its budget.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/player/loading/PreloadManager.h"

class LoadOperation : public PreloadManagerOperation
{
public:
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    const char* GetDebugName() const override { return m_DebugName.c_str(); }
    void SetDebugName(const std::string& name) { m_DebugName = name; }

    // Preload thread: objects read and waiting for the main thread; an ID
    // queued before is not queued again.
    void QueueForIntegration(const InstanceID* ids, size_t count);
    size_t GetPendingIntegrationCount();
    // Instance IDs of the objects read from the operation's main file, in
    // file order (0 for objects that could not be read).
    const std::vector<InstanceID>& GetInstanceIDs() const { return m_InstanceIDs; }

protected:
    ~LoadOperation() override = default;
    void FreeIntegrationQueues();

    std::vector<InstanceID> m_InstanceIDs;

private:
    Mutex m_QueueMutex;
    std::vector<InstanceID> m_AwaitingIntegration;
    std::unordered_set<InstanceID> m_EverQueued;
    size_t m_ReadPosition = 0;
    std::string m_DebugName;
};

// Monotonic nanoseconds for the loading operations' time slices; tests
// install a fake clock (null restores the real one).
typedef uint64_t LoadClockFunction();
void SetLoadOperationClockForTests(LoadClockFunction* clock);
