/*
 * Stores one completion callback with its cleanup and user data, and ends it either by firing or
 * by dropping. Both routes copy the fields, clear the record and only then call out, so the
 * cleanup runs at most once for each registration.
 */
#include "Runtime/player/loading/AsyncOperation.h"

#include "Runtime/core/object/Object.h"

void AsyncOperation::Release()
{
    ThreadSharedObject::Release(kAsyncOperationLabel);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData, CompletionCleanup* cleanup)
{
    // Clearing only forgets the record. The old cleanup is not called here, so
    // InvokeCompletionCallback and DropCompletionCallback copy it beforehand.
    if (callback == nullptr)
    {
        m_Callback = nullptr;
        m_Cleanup = nullptr;
        m_UserData = nullptr;
        m_CallbackObject = kInstanceIDNone;
        return;
    }
    m_Callback = callback;
    m_Cleanup = cleanup;
    m_UserData = userData;
    // The owner is kept as an ID, not a pointer, so one destroyed in the meantime is simply not
    // found when the operation completes.
    m_CallbackObject = object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    // Cleared first: whatever the callback does, it cannot fire again.
    CompletionCallback* callback = m_Callback;
    CompletionCleanup* cleanup = m_Cleanup;
    void* userData = m_UserData;
    const InstanceID objectID = m_CallbackObject;
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);

    Object* object = objectID != kInstanceIDNone ? FindObjectByInstanceID(objectID) : nullptr;
    if (object != nullptr)
        callback(object, userData);
    // Runs after the callback, which still uses the user data, and also when the owner is gone.
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::DropCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    CompletionCleanup* cleanup = m_Cleanup;
    void* userData = m_UserData;
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}
