/*
 * Builds each job as its own group, links the groups through their freeNode records and passes the
 * chain to JobSystem::ScheduleGroups. The chain goes out when it reaches the limit, on an explicit
 * KickJobs, or from the destructor. The chain and its counter have no lock, so one dispatcher must
 * not be used by two threads at once.
 */
#include "Runtime/core/threads/JobBatchDispatcher.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/JobGroup.h"
#include "Runtime/core/threads/JobSystem.h"

// No flag changes how a batch is dispatched yet.
JobBatchDispatcher::JobBatchDispatcher(int /*flags*/, int maxJobsPerKick)
    : m_System(GetJobSystem())
    , m_FirstGroup(nullptr)
    , m_LastGroup(nullptr)
    , m_MaxJobsPerKick(maxJobsPerKick)
    , m_JobsSinceKick(0)
{
    if (m_MaxJobsPerKick == -2)
        m_MaxJobsPerKick = std::max<int>(1, m_System != nullptr ? static_cast<int>(m_System->GetWorkerCount()) : 1);
    if (m_System != nullptr)
        m_DefaultDependency = m_System->GetRootFence();
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& outFence, JobFunc function, void* userData)
{
    ScheduleJobDepends(outFence, function, userData, JobFence());
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& outFence, JobFunc function, void* userData, const JobFence& dependsOn)
{
    if (outFence.HasGroup())
        SyncJobFence(outFence);
    outFence.Clear();
    const JobFence& dependency = dependsOn.HasGroup() ? dependsOn : m_DefaultDependency;
    JobGroup* group = m_System != nullptr ? m_System->AllocateGroup(1, dependency.group, dependency.tag) : nullptr;
    if (group == nullptr)
    {
        if (m_System == nullptr)
            ErrorString("A job was scheduled while there is no job system; it runs on the calling thread");
        // Without a group the job runs here after its dependency, and outFence stays cleared,
        // which reads as done.
        WaitJobFence(dependsOn);
        if (function != nullptr)
            function(userData);
        return;
    }
    JobNode* node = static_cast<JobNode*>(group->list.Load());
    node->function.single = function;
    node->userData = userData;
    node->index = 0;
    // Set before the kick: a waiter may run this job early, and the bit keeps the group from being
    // recycled while it is still linked in the chain.
    group->count.fetch_or(kJobGroupScheduledBit);
    outFence = JobFence(group, static_cast<uint32_t>(group->list.Tag()) + 2);

    if (m_LastGroup != nullptr)
        m_LastGroup->freeNode->SetNext(group->freeNode);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    ++m_JobsSinceKick;
    // A limit of 0 kicks after each job; a negative one leaves it to KickJobs and the destructor.
    if (m_MaxJobsPerKick >= 0 && m_JobsSinceKick >= m_MaxJobsPerKick)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_JobsSinceKick == 0 || m_System == nullptr)
        return;
    m_System->ScheduleGroups(m_FirstGroup, m_LastGroup);
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobsSinceKick = 0;
}
