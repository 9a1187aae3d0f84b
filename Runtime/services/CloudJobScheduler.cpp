#include "Runtime/services/CloudJobScheduler.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"

namespace NorvaEngine
{
namespace CloudWebService
{
namespace
{
void RunCloudTask(void* userData)
{
    std::function<void()>* task = static_cast<std::function<void()>*>(userData);
    (*task)();
    NORVA_DELETE(task, kMemCloudService);
}
} // namespace

bool ICloudJobScheduler::ScheduleTask(std::function<void()> task)
{
    std::function<void()>* copy = NORVA_NEW(std::function<void()>, kMemCloudService)(std::move(task));
    if (ScheduleJob(&RunCloudTask, copy))
        return true;
    NORVA_DELETE(copy, kMemCloudService);
    return false;
}

CloudJobScheduler::~CloudJobScheduler()
{
    Shutdown();
}

bool CloudJobScheduler::Initialize()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Initialized.load())
        return false;
    m_Queue = CreateJobQueue(kJobQueueCloud);
    if (m_Queue == nullptr)
    {
        ErrorString("The cloud service's worker could not be started");
        return false;
    }
    m_Last.Clear();
    m_Stopping = false;
    m_Initialized.store(true, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::Shutdown()
{
    JobSystem* queue = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        if (!m_Initialized.load() || m_Stopping)
            return false;
        queue = m_Queue;
        m_Queue = nullptr;
        m_Stopping = true;
    }
    // The worker finishes what is queued; what those jobs schedule lands in
    // the late list and runs here.
    DestroyJobQueue(kJobQueueCloud, queue);
    for (;;)
    {
        std::vector<LateJob> late;
        {
            Mutex::AutoLock lock(m_Lock);
            late.swap(m_Late);
        }
        if (late.empty())
            break;
        for (const LateJob& job : late)
            job.function(job.userData);
    }
    Mutex::AutoLock lock(m_Lock);
    m_Last.Clear();
    m_Stopping = false;
    m_Initialized.store(false, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Queue == nullptr)
    {
        if (m_Stopping)
        {
            m_Late.push_back({function, userData});
            return true;
        }
        ErrorString("A cloud job was scheduled before its service's worker started");
        return false;
    }
    // Each job waits for the one before it: one worker alone would take
    // ready jobs in any order.
    const JobDescription job = {function, userData};
    m_Last = m_Queue->ScheduleDifferentJobsDepends(&job, 1, m_Last, kScheduleImmediate);
    return true;
}
} // namespace CloudWebService
} // namespace NorvaEngine
