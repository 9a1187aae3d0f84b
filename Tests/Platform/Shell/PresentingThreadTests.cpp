// The presenting thread: frames shown in order on a thread of their own, the
// caller going on while one is shown and waiting only where it asks to, and
// the last frame shown before the thread ends.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Shell/PresentingThread.h"

namespace
{
// Its callbacks run on the presenting thread, so they take the mutex. The tests read the fields
// without it, but only after the presenter has been destroyed. The callbacks capture this, so a
// Recorder must outlive the presenter that holds them.
struct Recorder
{
    std::mutex mutex;
    std::vector<uint32_t> shown;
    std::vector<std::thread::id> threads;
    bool stopped = false;
    bool shownAfterStop = false;

    std::function<void(const PresentJob&)> Present()
    {
        return [this](const PresentJob& job) {
            std::lock_guard<std::mutex> lock(mutex);
            shown.push_back(job.texture);
            threads.push_back(std::this_thread::get_id());
            // Once set, the flag stays set, so a single frame shown after the stop is enough to be
            // noticed.
            shownAfterStop = shownAfterStop || stopped;
        };
    }
    std::function<void()> Stop()
    {
        return [this]() {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        };
    }
};

TEST(PresentingThreadTest, FramesAreShownInOrderOnTheirOwnThreadAndTheLastBeforeItEnds)
{
    Recorder recorder;
    {
        // The inner scope ends the presenter before the checks. Its destructor has to show all
        // frames still queued and run the stop callback before it returns.
        PresentingThread presenter([]() { return true; }, recorder.Present(), recorder.Stop());
        ASSERT_TRUE(presenter.Start());
        for (uint32_t i = 1; i <= 50; ++i)
            presenter.Submit(PresentJob{i, 8, 8, 8, 8, nullptr});
    }
    ASSERT_EQ(recorder.shown.size(), 50u);
    for (uint32_t i = 0; i < 50; ++i)
    {
        // The texture number doubles as a sequence number: frames 1 to 50 land at positions 0 to
        // 49.
        EXPECT_EQ(recorder.shown[i], i + 1);
        EXPECT_NE(recorder.threads[i], std::this_thread::get_id());
    }
    EXPECT_TRUE(recorder.stopped);
    EXPECT_FALSE(recorder.shownAfterStop);
}

TEST(PresentingThreadTest, TheCallerGoesOnWhileAFrameIsShownAndWaitsForItOnlyWhereItAsks)
{
    std::promise<void> release;
    // Holds the frame inside the present callback until the test sets the promise, so "still being
    // shown" lasts as long as the test needs.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> showing{0};
    PresentingThread presenter([]() { return true; },
                               [&](const PresentJob&) {
                                   showing.fetch_add(1);
                                   released.wait();
                               },
                               []() {});
    ASSERT_TRUE(presenter.Start());
    presenter.Submit(PresentJob{1, 8, 8, 8, 8, nullptr});
    // Submit returned while the frame is held on the presenting thread.
    std::atomic<bool> waited{false};
    // Wait is expected to block, so it runs on a thread of its own while the test watches the
    // flag.
    std::thread waiter([&]() {
        presenter.Wait();
        waited = true;
    });
    // The frame must have reached the callback first; the short sleep then gives a Wait that fails
    // to block time to show itself.
    while (showing.load() == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(waited.load());
    release.set_value();
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_EQ(showing.load(), 1);
}

TEST(PresentingThreadTest, AThreadThatCannotStartAnswersFalseAndLeavesNothingRunning)
{
    Recorder recorder;
    {
        PresentingThread presenter([]() { return false; }, recorder.Present(), recorder.Stop());
        EXPECT_FALSE(presenter.Start());
        EXPECT_FALSE(presenter.IsRunning());
        // Must return at once, as there is no thread to wait for. The stop callback stays unused
        // too, because the start callback failed.
        presenter.Wait();
    }
    EXPECT_TRUE(recorder.shown.empty());
    EXPECT_FALSE(recorder.stopped);
}
} // namespace
