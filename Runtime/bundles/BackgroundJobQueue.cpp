/*
 * Owns the background worker queue and passes callbacks from other threads to the main thread.
 * QueueMainThreadCallback appends to m_Callbacks under m_Mutex, and RunMainThreadCallbacks takes
 * the whole list and calls it. Both do nothing until Start has obtained a job queue.
 */
#include "Runtime/bundles/BackgroundJobQueue.h"

#include <utility>

#include "Runtime/bundles/StaticObjectHolder.h"
#include "Runtime/core/threads/JobSystem.h"

namespace
{
// Made on first use, at the latest at graphics initialisation.
StaticObjectHolder<BackgroundJobQueue> s_Queue("", "", kMemJobScheduler, 16, StaticObjectHolder<BackgroundJobQueue>::kCreateOnFirstUse, 0);
} // namespace

BackgroundJobQueue::BackgroundJobQueue() : m_Jobs(nullptr), m_Started(false)
{
    Start();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Stop();
}

bool BackgroundJobQueue::Start()
{
    if (m_Started)
        return false;
    // One lowest-priority "BackgroundWorker" per processor.
    m_Jobs = CreateJobQueue(kJobQueueBackgroundWorkers);
    m_Started = m_Jobs != nullptr;
    return true;
}

void BackgroundJobQueue::Stop()
{
    // Leaves m_Callbacks alone: entries queued before Stop stay there and run only after a later
    // Start.
    if (!m_Started)
        return;
    DestroyJobQueue(kJobQueueBackgroundWorkers, m_Jobs);
    m_Jobs = nullptr;
    m_Started = false;
}

void BackgroundJobQueue::QueueMainThreadCallback(Callback* callback, void* userData)
{
    if (!m_Started || callback == nullptr)
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_Callbacks.push_back(Entry{callback, userData});
}

void BackgroundJobQueue::RunMainThreadCallbacks()
{
    if (!m_Started)
        return;
    std::vector<Entry> taken;
    {
        Mutex::AutoLock lock(m_Mutex);
        // The swap leaves m_Callbacks empty and holds the mutex only briefly, so queuing threads
        // hardly wait.
        taken.swap(m_Callbacks);
    }
    // Without the mutex: a callback may queue the next frame's callbacks.
    for (const Entry& entry : taken)
        entry.callback(entry.userData);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    return s_Queue.GetOrCreate();
}

void RunBackgroundJobQueueCallbacks()
{
    GetBackgroundJobQueue().RunMainThreadCallbacks();
}
