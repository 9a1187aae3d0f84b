// The main-thread callback list of the background job queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/bundles/BackgroundJobQueue.h"
#include "Runtime/bundles/StaticObjectHolder.h"
#include "Runtime/core/threads/JobSystem.h"

namespace
{
// The queue takes plain function pointers with a void*, and the tests pass nullptr for it, so the
// callbacks reach their test through the one global Recorder below.
struct Recorder
{
    BackgroundJobQueue* queue = nullptr;
    std::vector<std::string> calls;
};
Recorder s_Recorder;

void RecordA(void*)
{
    s_Recorder.calls.push_back("a");
}
void RecordB(void*)
{
    s_Recorder.calls.push_back("b");
}
// Queues another callback while the list runs.
void QueueAnother(void*)
{
    s_Recorder.calls.push_back("queuer");
    s_Recorder.queue->QueueMainThreadCallback(&RecordB, nullptr);
}
} // namespace

TEST(BackgroundJobQueueTest, CallbacksRunInOrderAndThoseQueuedMeanwhileWaitAFrame)
{
    // Clears the names another test may have left, since the recorder is shared by the whole file.
    s_Recorder = Recorder();
    BackgroundJobQueue queue;
    s_Recorder.queue = &queue;
    ASSERT_TRUE(queue.IsStarted());
    ASSERT_NE(queue.GetJobSystem(), nullptr);
    EXPECT_STREQ(queue.GetJobSystem()->GetQueueName(), "Background Workers");
    // The constructor has already started the queue, so a second start reports false.
    EXPECT_FALSE(queue.Start());

    queue.QueueMainThreadCallback(&RecordA, nullptr);
    queue.QueueMainThreadCallback(&QueueAnother, nullptr);
    queue.QueueMainThreadCallback(&RecordA, nullptr);
    queue.RunMainThreadCallbacks();
    // RecordB was queued by the second callback while the list ran, so it is missing here even
    // though a third callback still ran after it was added.
    EXPECT_EQ(s_Recorder.calls, (std::vector<std::string>{"a", "queuer", "a"}));
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(s_Recorder.calls, (std::vector<std::string>{"a", "queuer", "a", "b"}));
    queue.RunMainThreadCallbacks();
    // Each callback runs once: with nothing new queued, a third run adds no fifth entry.
    EXPECT_EQ(s_Recorder.calls.size(), 4u);
}

TEST(BackgroundJobQueueTest, AStoppedQueueTakesNothingAndRunsNothing)
{
    s_Recorder = Recorder();
    BackgroundJobQueue queue;
    queue.QueueMainThreadCallback(&RecordA, nullptr);
    // RecordA is already waiting at this point. Stopping must drop it as well as refuse RecordB,
    // or the list checked at the end would hold a name.
    queue.Stop();
    EXPECT_FALSE(queue.IsStarted());
    EXPECT_EQ(queue.GetJobSystem(), nullptr);
    queue.QueueMainThreadCallback(&RecordB, nullptr);
    queue.RunMainThreadCallbacks();
    EXPECT_TRUE(s_Recorder.calls.empty());
}

namespace
{
struct Counted
{
    // Counts live instances, so the test can tell a destroyed object from a pointer that was only
    // cleared.
    static int s_Live;
    Counted() { ++s_Live; }
    ~Counted() { --s_Live; }
};
int Counted::s_Live = 0;
} // namespace

TEST(StaticObjectHolderTest, NamesKeepThirtyOneCharactersAndTheObjectFollowsItsHolder)
{
    // The area name passed in has 40 characters. The first 31 are kept, so it ends at the 0 that
    // follows the third 9.
    StaticObjectHolder<Counted> now("0123456789012345678901234567890123456789", "Short", kMemManager, 16, StaticObjectHolder<Counted>::kCreateNow, 0);
    EXPECT_STREQ(now.GetAreaName(), "0123456789012345678901234567890");
    EXPECT_STREQ(now.GetObjectName(), "Short");
    ASSERT_NE(now.Get(), nullptr);
    EXPECT_EQ(Counted::s_Live, 1);
    now.Destroy();
    EXPECT_EQ(now.Get(), nullptr);
    EXPECT_EQ(Counted::s_Live, 0);
    // Made on first use; destroying twice is harmless.
    now.GetOrCreate();
    EXPECT_EQ(Counted::s_Live, 1);
    now.Destroy();
    now.Destroy();
    EXPECT_EQ(Counted::s_Live, 0);
}
