/*
 * Backs the kit's allocator, error, dispatcher and stream interfaces with engine memory, the log
 * and the job system. Each kit task becomes a job that runs and then releases it, or does both
 * inside submitTask when there is no job system. The getters build the three shared services on
 * first use.
 */
#include "Runtime/physics/PhysicsKitServices.h"

#include <cstring>
#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"

// The header's extern declaration gives these constants external linkage; without it a const at
// namespace scope would be private to its own file.
const float kQueryBoundsEpsilon = 1e-5f;
const float kQueryContactEpsilon = 1e-5f;

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return NORVA_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* ptr)
{
    NORVA_FREE(kMemPhysics, ptr);
}

void ErrorStream::reportError(physx::PxErrorCode code, const char* message, const char* file, int line)
{
    // Filtered by the foundation's error level already.
    if (code == physx::eDEBUG_WARNING || code == physx::ePERF_WARNING)
        return;
    const char* text = message != nullptr ? message : "";
    if (code == physx::eDEBUG_INFO)
        LogString(text, 0, "", 0, kLogModeLog, 0, 0);
    LogString(text, 0, file != nullptr ? file : "", line, kLogModeError, 0, 0);
}

namespace
{
void RunPhysXTaskJob(void* data)
{
    auto* task = static_cast<physx::PxBaseTask*>(data);
    task->run();
    // The last use of the task: once released it may be prepared again by its owner, as
    // CompletionTask allows.
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    // Without a job system the task runs here: the step still completes.
    if (GetJobSystem() == nullptr)
    {
        RunPhysXTaskJob(&task);
        return;
    }
    JobFence fence;
    ScheduleJob(fence, &RunPhysXTaskJob, &task);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobWorkerCount();
}

MemoryStream::MemoryStream(void* data, uint32_t size)
    : m_Data(static_cast<uint8_t*>(data)), m_OwnsData(data == nullptr), m_Wrapped(data != nullptr), m_ReadPosition(0), m_Written(0), m_Capacity(size)
{
    if (m_OwnsData && size > 0)
        m_Data = static_cast<uint8_t*>(NORVA_MALLOC_ALIGNED(kMemFile, size, 16));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData)
        NORVA_FREE(kMemFile, m_Data);
}

physx::PxU32 MemoryStream::write(const void* src, physx::PxU32 count)
{
    if (count == 0)
        return 0;
    // Grows also when a write would exactly fill the block: at capacity 100 with 60 written, 40
    // more bytes move to a block of 4196, while 5000 bytes would add 10000. A wrapped block is
    // replaced on the first write; its bytes stay untouched and are not carried over, since
    // nothing was written yet.
    if (uint64_t(m_Written) + count >= m_Capacity || !m_OwnsData)
    {
        const uint64_t grow = count <= 4096 ? 4096 : 2 * uint64_t(count);
        const uint64_t capacity = uint64_t(m_Capacity) + grow;
        // Checked before anything changes, so a refused write leaves the block and its content as
        // they were.
        if (capacity > UINT32_MAX)
        {
            ErrorString("A physics memory stream cannot grow past 4 GiB");
            return 0;
        }
        auto* data = static_cast<uint8_t*>(NORVA_MALLOC_ALIGNED(kMemFile, size_t(capacity), 16));
        if (m_Written > 0)
            std::memcpy(data, m_Data, m_Written);
        if (m_OwnsData)
            NORVA_FREE(kMemFile, m_Data);
        m_Data = data;
        m_OwnsData = true;
        m_Wrapped = false;
        m_Capacity = uint32_t(capacity);
    }
    std::memcpy(m_Data + m_Written, src, count);
    m_Written += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* dest, physx::PxU32 count)
{
    // A grown block holds no data past what was written.
    const uint32_t end = m_Wrapped ? m_Capacity : m_Written;
    const uint32_t left = end > m_ReadPosition ? end - m_ReadPosition : 0;
    if (count > left)
        count = left;
    if (count > 0)
        std::memcpy(dest, m_Data + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}

namespace
{
// Never destroyed: the kit may free memory through the allocator after
// static destructors ran.
template<class T>
T& ProcessLifetimeService()
{
    // One aligned block and one object for each T; the language lets one thread construct it while
    // others wait.
    alignas(T) static unsigned char s_Storage[sizeof(T)];
    static T* s_Object = new (s_Storage) T();
    return *s_Object;
}
} // namespace

NovodexAllocator& GetNovodexAllocator() { return ProcessLifetimeService<NovodexAllocator>(); }
ErrorStream& GetPhysicsErrorStream() { return ProcessLifetimeService<ErrorStream>(); }
PhysxJobDispatcher& GetPhysxJobDispatcher() { return ProcessLifetimeService<PhysxJobDispatcher>(); }
