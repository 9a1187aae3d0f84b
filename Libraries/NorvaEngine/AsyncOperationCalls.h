#pragma once
// The internal calls of AsyncOperation and of the resource loads that answer
// with one: the list both the script side (AsyncOperation.cpp) and the
// engine's bodies (Runtime/Managed/AsyncOperationBindings.cpp) are checked
// against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/String.h"

#define NORVA_ASYNC_OPERATION_CALLS(X)                                                                     \
    X(AsyncOperation, get_isDone, "()", bool, trx::Object*)                                                \
    X(AsyncOperation, get_progress, "()", float, trx::Object*)                                             \
    X(AsyncOperation, get_priority, "()", int32_t, trx::Object*)                                           \
    X(AsyncOperation, set_priority, "(System.Int32)", void, trx::Object*, int32_t)                         \
    X(AsyncOperation, get_allowSceneActivation, "()", bool, trx::Object*)                                  \
    X(AsyncOperation, set_allowSceneActivation, "(System.Boolean)", void, trx::Object*, bool)              \
    X(Resources, LoadAsyncInternal, "(System.String,System.Type)", trx::Object*, trx::String*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_ASYNC_OPERATION_CALLS)
