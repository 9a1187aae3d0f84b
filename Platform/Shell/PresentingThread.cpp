/*
 * Runs one worker thread that shows jobs through three supplied functions. Start waits for the
 * worker's verdict in m_StartState, Submit fills a single job slot, and Run empties it; one mutex
 * guards this state and one condition variable signals its changes. The calls other than Run
 * belong to the owning thread, as m_Thread itself is read without the lock.
 */
#include "Platform/Shell/PresentingThread.h"

#include <pthread.h>

#include <system_error>

PresentingThread::PresentingThread(std::function<bool()> start, std::function<void(const PresentJob&)> present, std::function<void()> stop)
    : m_StartFunction(std::move(start)), m_PresentFunction(std::move(present)), m_StopFunction(std::move(stop))
{
}

PresentingThread::~PresentingThread()
{
    if (!m_Thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

bool PresentingThread::Start()
{
    if (m_Thread.joinable())
        return true;
    m_StartState = 0;
    try
    {
        m_Thread = std::thread([this]() { Run(); });
    }
    catch (const std::system_error&)
    {
        // The caller presents on its own thread instead.
        return false;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this]() { return m_StartState != 0; });
    if (m_StartState > 0)
        return true;
    // Joining makes the thread non-joinable, so Submit and Wait return at once and Start can be
    // tried again.
    lock.unlock();
    m_Thread.join();
    return false;
}

void PresentingThread::Submit(const PresentJob& job)
{
    if (!m_Thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this]() { return !m_HasJob && !m_Busy; });
    m_Job = job;
    m_HasJob = true;
    lock.unlock();
    m_Changed.notify_all();
}

void PresentingThread::Wait()
{
    if (!m_Thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this]() { return !m_HasJob && !m_Busy; });
}

void PresentingThread::Run()
{
    pthread_setname_np(pthread_self(), "NorvaPresent");
    const bool started = m_StartFunction();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StartState = started ? 1 : -1;
    }
    m_Changed.notify_all();
    if (!started)
        return;
    for (;;)
    {
        PresentJob job;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this]() { return m_HasJob || m_Stopping; });
            // A job still waiting at shutdown is shown first; the loop ends when the slot is
            // empty.
            if (!m_HasJob)
                break;
            job = m_Job;
            // Both flags change under one lock, so Wait can't find the thread idle between taking
            // the job and showing it.
            m_HasJob = false;
            m_Busy = true;
        }
        m_PresentFunction(job);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Busy = false;
        }
        m_Changed.notify_all();
    }
    m_StopFunction();
}
