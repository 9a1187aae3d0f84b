#pragma once
// The record of a piece of work started on the main thread, carried out
// partly elsewhere and watched by scripts and start-up. It is shared by
// reference count: its creator, the preload manager while it is queued and
// a waiting coroutine each hold one reference and give it back with Release.
// The completion callback is set, fired and dropped on the main thread only.
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/ThreadSharedObject.h"

class Object;

// Every operation is made with NORVA_NEW under this label, so the release
// that ends it can free it.
constexpr MemoryLabel kAsyncOperationLabel = kMemThread;

class AsyncOperation : public ThreadSharedObject
{
public:
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void CompletionCleanup(void* userData);

    AsyncOperation() = default;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t /*priority*/) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool /*allow*/) {}
    // Drops one reference; the last one destroys the operation.
    virtual void Release();

    // A null callback clears the record. With a null `object` (no owner) the
    // callback never runs: completion then calls only the cleanup.
    void SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData, CompletionCleanup* cleanup);
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    bool HasCompletionCallbackFor(const void* userData) const { return m_Callback != nullptr && m_UserData == userData; }
    // Calls the callback when its object still exists, then the cleanup in
    // any case; fires at most once.
    void InvokeCompletionCallback();
    // For operations thrown away without running: only the cleanup.
    void DropCompletionCallback();

protected:
    ~AsyncOperation() override = default;

private:
    CompletionCallback* m_Callback = nullptr;
    CompletionCleanup* m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_CallbackObject = 0;
};
