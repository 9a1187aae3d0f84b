/*
 * Queues file read requests and serves them in order on one background thread, or on the calling
 * thread if that thread could not be started. Request stores a pointer and wakes Run, which takes
 * the whole queue and passes each entry to Handle; Complete then publishes the status and wakes a
 * waiter. m_Mutex guards the queue, the shutdown flag and request completion. The file cache has
 * no lock of its own: only the reading thread uses it, or callers holding m_InlineMutex. A request
 * and its buffer must stay alive until it has completed.
 */
#include "Runtime/files/AsyncReadManager.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"

namespace
{
AsyncReadManager* g_AsyncReadManager = nullptr;
}

AsyncReadManager::AsyncReadManager()
    : m_Pending(kMemFile)
    , m_UseCounter(0)
    , m_OpenCount(0)
    , m_ShuttingDown(false)
    , m_ServedInline(false)
{
    m_Pending.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    // Started last, once the members that the thread uses are ready.
    if (!m_Thread.Run(ThreadRoutine, this))
        m_ServedInline = true;
}

AsyncReadManager::~AsyncReadManager()
{
    // Nobody will serve what is still queued: fail it first, so that no
    // loader waits for it while the request in hand finishes.
    {
        Mutex::AutoLock lock(m_Mutex);
        m_ShuttingDown = true;
        for (AsyncReadRequest* request : m_Pending)
        {
            request->status = kAsyncReadFailed;
            if (request->waiting)
                request->semaphore.Signal();
        }
        m_Pending.clear();
    }
    // The quit flag must be set before the wake-up. In the other order the thread could wake, find
    // no quit, and go back to sleep for good while the destructor waits for it.
    m_Thread.SignalQuit();
    m_Wake.Signal();
    m_Thread.WaitForExit(true);
    // The cache may be touched only after the thread has exited, since a batch it had already
    // taken is still served to its end.
    for (CachedFile& slot : m_Cache)
        CloseSlot(slot);
}

void AsyncReadManager::Request(AsyncReadRequest* request)
{
    if (request == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_ShuttingDown)
        {
            request->status = kAsyncReadFailed;
            return;
        }
        request->status = kAsyncReadInProgress;
        if (!m_ServedInline)
            m_Pending.push_back(request);
    }
    // Handle finishes the request before Request returns, so a later WaitForRequest finds a final
    // status and does not block.
    if (m_ServedInline)
    {
        Mutex::AutoLock lock(m_InlineMutex);
        Handle(request);
        return;
    }
    m_Wake.Signal();
}

void AsyncReadManager::WaitForRequest(AsyncReadRequest* request)
{
    if (request == nullptr)
        return;
    // The status is read under the lock: the reading thread writes it.
    m_Mutex.Lock();
    if (request->status != kAsyncReadInProgress)
    {
        m_Mutex.Unlock();
        return;
    }
    // Setting this under the same lock as the status check prevents a lost wake-up: either
    // Complete sees the flag and signals, or the waiter has already seen the final status.
    request->waiting = true;
    m_Mutex.Unlock();
    request->semaphore.WaitForSignal();
    // The completer signals last and never touches the request again, and a
    // manager being destroyed may already be gone: no lock here.
    request->waiting = false;
}

void AsyncReadManager::CloseCachedFile(const char* path)
{
    // A stack request works here because WaitForRequest does not return before the request is
    // finished. Reads queued earlier are served first.
    AsyncReadRequest request;
    request.path = path != nullptr ? path : "";
    request.kind = kAsyncReadCloseFile;
    Request(&request);
    WaitForRequest(&request);
}

void* AsyncReadManager::ThreadRoutine(void* self)
{
    static_cast<AsyncReadManager*>(self)->Run();
    return nullptr;
}

void AsyncReadManager::Run()
{
    dynamic_array<AsyncReadRequest*> batch(kMemFile);
    while (!m_Thread.IsQuitSignaled())
    {
        m_Wake.WaitForSignal();
        {
            Mutex::AutoLock lock(m_Mutex);
            // Copying the queue out lets new requests arrive during slow reads. One wake-up may
            // take several requests, so later wake-ups can find an empty batch, which does no
            // harm.
            batch.assign(m_Pending.begin(), m_Pending.end());
            m_Pending.clear();
        }
        for (AsyncReadRequest* request : batch)
            Handle(request);
        batch.clear();
    }
}

void AsyncReadManager::Handle(AsyncReadRequest* request)
{
    switch (request->kind)
    {
        case kAsyncReadRange:
        {
            File* file = CachedFileFor(request->path);
            if (file == nullptr)
            {
                Complete(request, kAsyncReadFailed);
                return;
            }
            const uint64_t read = file->ReadAt(request->offset, request->buffer, request->size);
            // A short read counts as failure, for example a range that runs past the end of the
            // file.
            Complete(request, read == request->size ? kAsyncReadDone : kAsyncReadFailed);
            return;
        }
        case kAsyncReadCloseFile:
            for (CachedFile& slot : m_Cache)
                if (!slot.path.empty() && slot.path == request->path)
                    CloseSlot(slot);
            Complete(request, kAsyncReadDone);
            return;
        case kAsyncReadCloseAllFiles:
            for (CachedFile& slot : m_Cache)
                CloseSlot(slot);
            Complete(request, kAsyncReadDone);
            return;
        default:
            Complete(request, kAsyncReadFailed);
            return;
    }
}

void AsyncReadManager::Complete(AsyncReadRequest* request, int32_t status)
{
    // The waiter may destroy the request as soon as the lock is released.
    Mutex::AutoLock lock(m_Mutex);
    request->status = status;
    if (request->waiting)
        request->semaphore.Signal();
}

void AsyncReadManager::CloseSlot(CachedFile& slot)
{
    slot.file.Close();
    slot.path.clear();
    slot.stamp = 0;
}

// Returns an open file from a small least-recently-used cache. The pointer holds only until a
// later lookup or close reuses the slot.
File* AsyncReadManager::CachedFileFor(const std::string& path)
{
    ++m_UseCounter;
    for (CachedFile& slot : m_Cache)
    {
        if (!slot.path.empty() && slot.path == path)
        {
            slot.stamp = m_UseCounter;
            return &slot.file;
        }
    }
    CachedFile* chosen = &m_Cache[0];
    // The lowest stamp loses. Closed slots have stamp 0 and so go first: stamps 7, 3, 9, 0, 5 pick
    // the fourth slot.
    for (int i = 1; i < kCachedFileCount; ++i)
        if (m_Cache[i].stamp < chosen->stamp)
            chosen = &m_Cache[i];
    if (chosen->file.IsOpen())
        chosen->file.Close();
    ++m_OpenCount;
    if (!chosen->file.Open(path, kFileOpenRead))
    {
        LogString(Format("Could not open file %s for read", path.c_str()).c_str(), 0, "", 0, kLogModeError, 0, 0);
        chosen->stamp = 0;
        // The slot's former file is already closed, so keeping its old path would produce a false
        // cache hit.
        chosen->path.clear();
        return nullptr;
    }
    chosen->path = path;
    chosen->stamp = m_UseCounter;
    return &chosen->file;
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager == nullptr)
        g_AsyncReadManager = NORVA_NEW(AsyncReadManager, kMemFile)();
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = g_AsyncReadManager;
    // Cleared before deletion so that GetAsyncReadManager returns null while the destructor is
    // still waiting.
    g_AsyncReadManager = nullptr;
    NORVA_DELETE(manager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}
