#include "Runtime/core/object/CallbackArray.h"

#include "Runtime/core/logging/LogAssert.h"

namespace
{
// Walks are per thread: the log list is invoked from any thread at once, and
// a removal only ever happens on the thread that is walking.
thread_local CallbackInvokeCursor* t_InvokeCursors = nullptr;
}

void PushCallbackInvokeCursor(CallbackInvokeCursor& cursor)
{
    cursor.previous = t_InvokeCursors;
    t_InvokeCursors = &cursor;
}

void PopCallbackInvokeCursor(CallbackInvokeCursor& cursor)
{
    t_InvokeCursors = cursor.previous;
}

void AdjustCallbackInvokeCursorsForRemoval(const void* array, int32_t removedIndex)
{
    for (CallbackInvokeCursor* cursor = t_InvokeCursors; cursor != nullptr; cursor = cursor->previous)
    {
        // The entry after the removed one now sits at removedIndex; step back
        // so that the walk's increment lands on it.
        if (cursor->array == array && removedIndex <= cursor->index)
            --cursor->index;
    }
}

void ReportCallbackRegistrationFull()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}

void ReportCallbackRegistrationWithoutFunction()
{
    ErrorString("Callback registration failed: no callback function given.");
}
