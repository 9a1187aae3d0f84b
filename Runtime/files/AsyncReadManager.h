#pragma once
// Reads byte ranges of files on one background thread, "AsyncReadManager",
// keeping the most recently used files open between requests.

#include <cstdint>
#include <string>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/files/FileAccessor.h"

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNotSubmitted = 3,
};

enum AsyncReadKind : int32_t
{
    kAsyncReadRange = 0,
    kAsyncReadCloseFile = 1,
    kAsyncReadCloseAllFiles = 2,
};

struct AsyncReadRequest
{
    std::string path;
    // Owned by the caller.
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    int32_t status = kAsyncReadNotSubmitted;
    int32_t kind = kAsyncReadRange;
    bool waiting = false;
    Semaphore semaphore;
};

class AsyncReadManager
{
public:
    AsyncReadManager();
    // Requests still queued are failed (status 2) and their waiters woken
    // before the request in hand is waited for.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadRequest* request);
    void WaitForRequest(AsyncReadRequest* request);
    // Closes the cached file of path and waits until it is closed.
    void CloseCachedFile(const char* path);

    // Number of files opened since start-up (for tests and statistics).
    uint64_t OpenCount() const { return m_OpenCount; }

    static constexpr int kCachedFileCount = 5;

private:
    struct CachedFile
    {
        File file;
        std::string path;
        uint32_t stamp = 0;
    };

    static void* ThreadRoutine(void* self);
    void Run();
    void Handle(AsyncReadRequest* request);
    void Complete(AsyncReadRequest* request, int32_t status);
    File* CachedFileFor(const std::string& path);
    void CloseSlot(CachedFile& slot);

    dynamic_array<AsyncReadRequest*> m_Pending;
    Mutex m_Mutex;
    Thread m_Thread;
    Semaphore m_Wake;
    CachedFile m_Cache[kCachedFileCount];
    uint32_t m_UseCounter;
    uint64_t m_OpenCount;
    bool m_ShuttingDown;
    // The reading thread could not be made: requests are served by their
    // callers, one at a time.
    bool m_ServedInline;
    Mutex m_InlineMutex;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
