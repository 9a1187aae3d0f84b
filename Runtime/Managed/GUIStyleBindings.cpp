// Native bodies of NorvaEngine.GUIStyle and NorvaEngine.GUIStyleState that
// stored script fields need: making and freeing the records, and what a
// style runs after it was filled from stored data (its state records and the
// references they hold, resolved without loading).
#include "Libraries/NorvaEngine/GUIStyleCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

namespace
{
intptr_t* HandleField(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    const trx::Field* field = FindManagedField(self->GetClass(), "nativeHandle");
    if (field == nullptr)
        return nullptr;
    return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + GetManagedFieldOffset(field));
}

template<class Native>
Native& RecordOrThrow(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleField(self);
    if (handle == nullptr || *handle == 0)
        RaiseNullReferenceException("GetRef");
    return *reinterpret_cast<Native*>(*handle);
}

template<class Native>
void InitRecord(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleField(self);
    if (handle == nullptr)
        RaiseNullReferenceException("GetRef");
    *handle = reinterpret_cast<intptr_t>(new Native());
}

// Cleared, so a second release finds nothing.
template<class Native>
void CleanupRecord(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleField(self);
    if (handle == nullptr || *handle == 0)
        return;
    // Finalisers call this; the record belongs to the main thread.
    void* record = reinterpret_cast<void*>(*handle);
    *handle = 0;
    ReleaseOnMainThread([](void* owned) { delete static_cast<Native*>(owned); }, record);
}

// The loading thread may not load: only objects alive or already produced.
ScriptingObjectPtr WrapperDuringLoad(InstanceID id)
{
    return GetManagedObjectForInstanceID(id, kThreadedDeferredReferences, nullptr);
}
} // namespace

void GUIStyle_CUSTOM_Init(ScriptingObjectPtr self)
{
    InitRecord<GUIStyle>(self);
}

void GUIStyle_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    CleanupRecord<GUIStyle>(self);
}

// The index comes from the style's own fixed-index members.
void GUIStyle_CUSTOM_INTERNAL_CALL_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index, intptr_t& result)
{
    GUIStyle& style = RecordOrThrow<GUIStyle>(self);
    result = index >= 0 && index < GUIStyle::kStateCount ? reinterpret_cast<intptr_t>(&style.m_States[index]) : 0;
}

ScriptingObjectPtr GUIStyle_CUSTOM_GetFontInternalDuringLoadingThread(ScriptingObjectPtr self)
{
    return WrapperDuringLoad(RecordOrThrow<GUIStyle>(self).m_Font.instanceID);
}

void GUIStyleState_CUSTOM_Init(ScriptingObjectPtr self)
{
    InitRecord<GUIStyleState>(self);
}

void GUIStyleState_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    CleanupRecord<GUIStyleState>(self);
}

ScriptingObjectPtr GUIStyleState_CUSTOM_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr self)
{
    return WrapperDuringLoad(RecordOrThrow<GUIStyleState>(self).m_Background.instanceID);
}

InternalCallBindingTable GetGUIStyleBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_GUI_STYLE_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
