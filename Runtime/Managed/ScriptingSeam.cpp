#include "Runtime/Managed/ScriptingSeam.h"

#include <atomic>

namespace
{
std::atomic<uint64_t> s_NextStandInHandle{1};

ScriptingGCHandle StandInNewGCHandle(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return kScriptingGCHandleNone;
    return s_NextStandInHandle.fetch_add(1, std::memory_order_relaxed);
}

void StandInFreeGCHandle(ScriptingGCHandle)
{
}

void StandInSetWrapperNativeObject(ScriptingObjectPtr, Object*)
{
}

const ScriptingHostSeam kStandInSeam = {&StandInNewGCHandle, &StandInFreeGCHandle, &StandInSetWrapperNativeObject};
const ScriptingHostSeam* s_Seam = &kStandInSeam;
} // namespace

void SetScriptingHostSeam(const ScriptingHostSeam* seam)
{
    s_Seam = seam != nullptr ? seam : &kStandInSeam;
}

ScriptingGCHandle NewManagedGCHandle(ScriptingObjectPtr object)
{
    return s_Seam->newGCHandle(object);
}

void FreeManagedGCHandle(ScriptingGCHandle handle)
{
    if (handle == kScriptingGCHandleNone)
        return;
    s_Seam->freeGCHandle(handle);
}

void SetManagedWrapperNativeObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper != nullptr)
        s_Seam->setWrapperNativeObject(wrapper, object);
}
