#pragma once
// The internal calls of CullingGroup: the one list both the script side and
// the engine's bodies (Runtime/Managed/CullingGroupBindings.cpp) are checked
// against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_CULLING_GROUP_CALLS(X)                            \
    X(CullingGroup, Dispose, "()", void, trx::Object*)          \
    X(CullingGroup, FinalizerFailure, "()", void, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_CULLING_GROUP_CALLS)
