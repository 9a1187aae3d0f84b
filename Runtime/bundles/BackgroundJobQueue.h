#pragma once
// The background workers ("Background Workers", threads "BackgroundWorker",
// one per processor at the lowest priority) and a list of callbacks any
// thread hands to the main thread, which runs them once per frame in the
// order queued. A callback queued while the list runs waits for the next
// frame; while the queue is stopped, queuing does nothing.
#include <cstdint>
#include <vector>

#include "Runtime/core/threads/Mutex.h"

class JobSystem;

class BackgroundJobQueue
{
public:
    typedef void Callback(void* userData);

    BackgroundJobQueue();
    // Stops; callbacks still pending are dropped without being called.
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // True when this call started the workers; main thread.
    bool Start();
    void Stop();
    bool IsStarted() const { return m_Started; }
    JobSystem* GetJobSystem() const { return m_Jobs; }

    // Any thread.
    void QueueMainThreadCallback(Callback* callback, void* userData);
    // Main thread, once per frame.
    void RunMainThreadCallbacks();

private:
    struct Entry
    {
        Callback* callback;
        void* userData;
    };

    JobSystem* m_Jobs;
    std::vector<Entry> m_Callbacks;
    Mutex m_Mutex;
    bool m_Started;
};

// Created (and started) on first use; destroyed in the cleanup pass.
BackgroundJobQueue& GetBackgroundJobQueue();
// Frame begin: the queued main-thread callbacks.
void RunBackgroundJobQueueCallbacks();
