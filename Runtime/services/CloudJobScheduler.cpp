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
    m_Stopping = false;
    m_DrainScheduled = false;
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
    // The worker finishes the job it is on; what is left, and what those
    // jobs schedule meanwhile, runs here.
    DestroyJobQueue(kJobQueueCloud, queue);
    while (RunQueued(false))
    {
    }
    Mutex::AutoLock lock(m_Lock);
    m_Stopping = false;
    m_DrainScheduled = false;
    m_Initialized.store(false, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Queue == nullptr && !m_Stopping)
    {
        ErrorString("A cloud job was scheduled before its service's worker started");
        return false;
    }
    m_Jobs.push_back({function, userData});
    m_ScheduledJobs.fetch_add(1, std::memory_order_acq_rel);
    if (m_Queue != nullptr && !m_DrainScheduled)
    {
        m_DrainScheduled = true;
        const JobDescription drain = {&CloudJobScheduler::Drain, this};
        m_Queue->ScheduleDifferentJobsDepends(&drain, 1, JobFence(), kScheduleImmediate);
    }
    return true;
}

void CloudJobScheduler::Drain(void* self)
{
    CloudJobScheduler* scheduler = static_cast<CloudJobScheduler*>(self);
    while (scheduler->RunQueued(true))
    {
    }
}

bool CloudJobScheduler::RunQueued(bool onWorker)
{
    // Everything queued so far is taken at once and run in order: one lock
    // a burst, not one a job.
    std::deque<QueuedJob> jobs;
    {
        Mutex::AutoLock lock(m_Lock);
        // Once a shutdown began the worker leaves the rest to the caller.
        if (m_Jobs.empty() || (onWorker && m_Stopping))
        {
            m_DrainScheduled = false;
            return false;
        }
        jobs.swap(m_Jobs);
    }
    for (const QueuedJob& job : jobs)
        job.function(job.userData);
    return true;
}
} // namespace CloudWebService
} // namespace NorvaEngine
