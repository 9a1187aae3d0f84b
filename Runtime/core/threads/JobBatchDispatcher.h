#pragma once
// Collects one-job groups and hands them to the job system in batches, so a
// long run of small jobs costs one queue operation and one wake-up per kick.
// Fences are valid as soon as a job is added; a thread that waits on one
// before the kick releases and runs the job itself.

#include "Runtime/core/threads/JobFence.h"

class JobSystem;

class JobBatchDispatcher
{
public:
    // maxJobsPerKick: -1 no limit; -2 the worker count (at least 1).
    explicit JobBatchDispatcher(int flags = 0, int maxJobsPerKick = -2);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobFence& outFence, JobFunc function, void* userData);
    // A cleared dependsOn means the dispatcher's default (nothing).
    void ScheduleJobDepends(JobFence& outFence, JobFunc function, void* userData, const JobFence& dependsOn);
    void KickJobs();

private:
    JobSystem* m_System;
    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobFence m_DefaultDependency;
    int m_MaxJobsPerKick;
    int m_JobsSinceKick;
};
