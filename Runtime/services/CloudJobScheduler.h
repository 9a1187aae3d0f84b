#pragma once
// The one worker of a cloud service: every job of the service runs on it,
// one at a time in the order scheduled, which is what lets the event blocks
// and the dispatcher share their records without locks.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "Runtime/core/threads/Mutex.h"

class JobSystem;

namespace NorvaEngine
{
namespace CloudWebService
{
typedef void (*CloudJobFunction)(void* userData);

class ICloudJobScheduler
{
public:
    virtual bool Initialize() = 0;
    virtual bool Shutdown() = 0;
    virtual bool ScheduleJob(CloudJobFunction function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
    // Every job scheduled so far: a caller that adds work to a job it
    // scheduled earlier checks with it that no other job came in between.
    virtual uint64_t GetScheduledJobCount() const = 0;

    // A job made of a callable (allocated here, freed after it ran).
    bool ScheduleTask(std::function<void()> task);
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already initialised.
    bool Initialize() override;
    // False when not initialised. Jobs still queued run to completion before
    // it returns; the ones they schedule meanwhile run here, on the caller.
    bool Shutdown() override;
    bool ScheduleJob(CloudJobFunction function, void* userData) override;
    uint64_t GetScheduledJobCount() const override { return m_ScheduledJobs.load(std::memory_order_acquire); }
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }

private:
    struct QueuedJob
    {
        CloudJobFunction function;
        void* userData;
    };
    static void Drain(void* self);
    // Runs the jobs queued so far; false when none was left (or, on the
    // worker, when a shutdown began).
    bool RunQueued(bool onWorker);

    std::atomic<bool> m_Initialized{false};
    bool m_Stopping = false;
    // A drain job is on the worker: it takes the queue in order, so jobs
    // never overlap and never pass each other.
    bool m_DrainScheduled = false;
    JobSystem* m_Queue = nullptr;
    Mutex m_Lock;
    std::deque<QueuedJob> m_Jobs;
    std::atomic<uint64_t> m_ScheduledJobs{0};
};
} // namespace CloudWebService
} // namespace NorvaEngine
