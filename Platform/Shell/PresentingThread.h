#pragma once
// A thread that shows finished frames, one at a time, while the thread that
// made them goes on. Showing a frame in a window waits on the window system
// (and, on a software rasteriser, on the rasterising) for most of a frame's
// time; here that wait overlaps the next frame's scripts instead of adding to
// them. Frames stay in order: a frame is handed over only once the one before
// it is shown, and Wait lets the caller hold its next rendering back until then.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct PresentJob
{
    // The frame's colour texture, its size, and the window's size it is
    // scaled to; no texture when the frame is in the window's back buffer.
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    // The sync object that signals when the frame's rendering is done; the
    // present function takes it over.
    void* fence = nullptr;
};

class PresentingThread
{
public:
    // start runs first on the new thread (false ends it: Start answers
    // false), present once for each job, stop last.
    PresentingThread(std::function<bool()> start, std::function<void(const PresentJob&)> present, std::function<void()> stop);
    // Shows what was handed over, then ends the thread.
    ~PresentingThread();
    PresentingThread(const PresentingThread&) = delete;
    PresentingThread& operator=(const PresentingThread&) = delete;

    bool Start();
    // Waits for the job before it, then hands the job over (nothing
    // without a running thread).
    void Submit(const PresentJob& job);
    // Returns once every job handed over is shown.
    void Wait();
    bool IsRunning() const { return m_Thread.joinable(); }

private:
    void Run();

    std::function<bool()> m_StartFunction;
    std::function<void(const PresentJob&)> m_PresentFunction;
    std::function<void()> m_StopFunction;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    PresentJob m_Job;
    bool m_HasJob = false;
    bool m_Busy = false;
    bool m_Stopping = false;
    // 0 while starting, 1 started, -1 failed.
    int m_StartState = 0;
    std::thread m_Thread;
};
