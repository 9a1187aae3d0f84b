/*
 * Submits requests to the asynchronous read manager, waits for them and checks the status they end
 * with. The fixture creates the manager once the base set up is done and destroys it before the
 * base tear down. Most tests use a helper that turns a request into a blocking call, and the open
 * count shows when a cached file was reused. The shutdown test instead holds the reading thread
 * inside an open, so that a second request is certain to be waiting in the queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/MemoryFileSystem.h"

#include "Runtime/files/AsyncReadManager.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

class AsyncReadManagerTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        FilesTest::TearDown();
    }

    // The manager is handed the address of a request on this stack frame, so the wait has to
    // finish before the function returns. Each call uses a new request, which means that no status
    // is carried over from an earlier read.
    int32_t ReadRange(const std::string& path, uint64_t offset, uint64_t size, char* buffer)
    {
        AsyncReadRequest request;
        request.path = path;
        request.buffer = buffer;
        request.offset = offset;
        request.size = size;
        GetAsyncReadManager()->Request(&request);
        GetAsyncReadManager()->WaitForRequest(&request);
        return request.status;
    }
};

TEST_F(AsyncReadManagerTest, ReadsRanges)
{
    WriteFile(Path("f"), "0123456789");
    char buffer[4] = {};
    EXPECT_EQ(ReadRange(Path("f"), 3, 4, buffer), kAsyncReadDone);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(ReadRange(Path("f"), 8, 4, buffer), kAsyncReadFailed); // short read
    // A request for zero bytes counts as done, unlike the short read above, which got 2 of its 4
    // bytes.
    EXPECT_EQ(ReadRange(Path("f"), 0, 0, buffer), kAsyncReadDone);
}

TEST_F(AsyncReadManagerTest, TheLeastRecentlyUsedFileIsReopened)
{
    char byte;
    // One file more than the cache holds, read in order, so f0 is the oldest when f5 needs a slot.
    for (int i = 0; i < 6; ++i)
    {
        WriteFile(Path("f" + std::to_string(i)), "x");
        EXPECT_EQ(ReadRange(Path("f" + std::to_string(i)), 0, 1, &byte), kAsyncReadDone);
    }
    EXPECT_EQ(GetAsyncReadManager()->OpenCount(), 6u);
    // Still cached: no new open.
    EXPECT_EQ(ReadRange(Path("f5"), 0, 1, &byte), kAsyncReadDone);
    EXPECT_EQ(GetAsyncReadManager()->OpenCount(), 6u);
    // The sixth file took the first one's slot.
    EXPECT_EQ(ReadRange(Path("f0"), 0, 1, &byte), kAsyncReadDone);
    EXPECT_EQ(GetAsyncReadManager()->OpenCount(), 7u);
}

TEST_F(AsyncReadManagerTest, UnopenableFileFailsWithAMessage)
{
    LogCapture log;
    char byte;
    const std::string missing = Path("missing");
    EXPECT_EQ(ReadRange(missing, 0, 1, &byte), kAsyncReadFailed);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].message, "Could not open file " + missing + " for read");
    EXPECT_EQ(log.Messages()[0].mode, kLogModeError);
}

TEST_F(AsyncReadManagerTest, ClosingAndWaiting)
{
    WriteFile(Path("f"), "abc");
    char byte;
    EXPECT_EQ(ReadRange(Path("f"), 0, 1, &byte), kAsyncReadDone);
    GetAsyncReadManager()->CloseCachedFile(Path("f").c_str());
    // Closing a path that is not cached has no effect; the open count of 2 below comes from the
    // two reads of "f" alone.
    GetAsyncReadManager()->CloseCachedFile(Path("never-opened").c_str());
    // Closed: the next read opens the file again.
    EXPECT_EQ(ReadRange(Path("f"), 0, 1, &byte), kAsyncReadDone);
    EXPECT_EQ(GetAsyncReadManager()->OpenCount(), 2u);

    AsyncReadRequest request;
    GetAsyncReadManager()->WaitForRequest(&request); // never submitted: returns at once
    EXPECT_EQ(request.status, kAsyncReadNotSubmitted);
    request.kind = 7;
    // The request ends as failed instead of staying pending, so its waiter is released. Waiting
    // again on a finished request must not block either.
    GetAsyncReadManager()->Request(&request);
    GetAsyncReadManager()->WaitForRequest(&request);
    GetAsyncReadManager()->WaitForRequest(&request); // already complete
    EXPECT_EQ(request.status, kAsyncReadFailed);
}

namespace
{
// Opens wait at a gate, so the reading thread can be held mid-request.
class GatedHandler : public MemoryFileSystem
{
public:
    GatedHandler() : MemoryFileSystem("gated:") {}
    // Tells the test that the open has begun, then blocks until the test opens the gate. Returning
    // false makes the held request end as failed.
    bool Open(FileEntry&, FileOpenMode, uint32_t) override
    {
        entered.Signal();
        gate.WaitForSignal();
        return false;
    }
    Semaphore entered;
    Semaphore gate;
};
}

TEST_F(AsyncReadManagerTest, ShutdownFailsQueuedRequestsInsteadOfLeavingWaitersHanging)
{
    GatedHandler gated;
    GetFileSystem()->Mount(&gated);
    WriteFile(Path("readable"), "x");
    LogCapture log;
    char byte;
    AsyncReadRequest held;
    held.path = "gated:/a";
    held.buffer = &byte;
    held.size = 1;
    // Readable: only a shutdown that fails it leaves it failed.
    AsyncReadRequest queued;
    queued.path = Path("readable");
    queued.buffer = &byte;
    queued.size = 1;
    AsyncReadManager* manager = GetAsyncReadManager();
    manager->Request(&held);
    // Once this returns, the reading thread is inside the gated open. Without the wait, the second
    // request might be submitted before the thread is held.
    gated.entered.WaitForSignal();
    manager->Request(&queued);
    std::thread destroyer([]() { DestroyAsyncReadManager(); });
    // The manager lives until the held request ends, which waits for the gate:
    // this wait returns only when the shutdown failed the queued request.
    manager->WaitForRequest(&queued);
    EXPECT_EQ(queued.status, kAsyncReadFailed);
    // The gate opens only after the wait above is over. Opened earlier, the thread could finish
    // the held request, and the manager could be destroyed while this test still waits on it.
    gated.gate.Signal();
    destroyer.join();
    EXPECT_EQ(held.status, kAsyncReadFailed);
    GetFileSystem()->Unmount(&gated);
}
