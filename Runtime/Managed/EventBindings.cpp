// Native bodies of NorvaEngine.Event: the event record a managed event owns,
// its fields, the type as the record's display lets scripts see it, and the
// engine's queue of pending GUI events.
#include "Libraries/NorvaEngine/EventCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/player/input/GUIEvent.h"
#include "Runtime/player/input/GUIEventManager.h"

namespace
{
// The event's nativeHandle field, read by name so the runtime links without
// the script API's image; null when self is none.
intptr_t* HandleOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    const trx::Field* field = FindManagedField(self->GetClass(), "nativeHandle");
    if (field == nullptr)
        return nullptr;
    return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + GetManagedFieldOffset(field));
}

GUIEvent& RecordOrThrow(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleOf(self);
    if (handle == nullptr || *handle == 0)
        RaiseNullReferenceException("GetRef");
    return *reinterpret_cast<GUIEvent*>(*handle);
}
} // namespace

void Event_CUSTOM_Init(ScriptingObjectPtr self, int32_t displayIndex)
{
    intptr_t* handle = HandleOf(self);
    if (handle == nullptr)
        return;
    *handle = reinterpret_cast<intptr_t>(new GUIEvent(displayIndex));
}

// Finalisers call this on their own thread; the record may still be read on
// the main thread until the release runs there. Cleared, so a second release
// finds nothing.
void Event_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleOf(self);
    if (handle == nullptr || *handle == 0)
        return;
    void* record = reinterpret_cast<void*>(*handle);
    *handle = 0;
    ReleaseOnMainThread(
        [](void* owned) {
            ReleaseLentGUIEvent(static_cast<GUIEvent*>(owned));
            delete static_cast<GUIEvent*>(owned);
        },
        record);
}

int32_t Event_CUSTOM_get_rawType(ScriptingObjectPtr self)
{
    return int32_t(RecordOrThrow(self).type);
}

int32_t Event_CUSTOM_get_type(ScriptingObjectPtr self)
{
    const GUIEvent& event = RecordOrThrow(self);
    return int32_t(GetGUIState(event.displayIndex).ReadEventType(event.type));
}

void Event_CUSTOM_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f& position)
{
    position = RecordOrThrow(self).position;
}

int32_t Event_CUSTOM_get_modifiers(ScriptingObjectPtr self)
{
    return RecordOrThrow(self).modifiers;
}

char16_t Event_CUSTOM_get_character(ScriptingObjectPtr self)
{
    return char16_t(RecordOrThrow(self).character);
}

ScriptingStringPtr Event_CUSTOM_get_commandName(ScriptingObjectPtr self)
{
    const char* name = RecordOrThrow(self).GetCommandName();
    return NewManagedString(name != nullptr ? name : "");
}

int32_t Event_CUSTOM_get_keyCode(ScriptingObjectPtr self)
{
    return RecordOrThrow(self).keyCode;
}

// The display's state works on the given record from now on; it never frees
// a record it was lent this way.
void Event_CUSTOM_Internal_SetNativeEvent(intptr_t handle)
{
    auto* record = reinterpret_cast<GUIEvent*>(handle);
    if (record == nullptr)
        return;
    GUIState& state = GetGUIState(record->displayIndex);
    if (state.currentEvent == record)
        return;
    if (state.ownsEvent)
        delete state.currentEvent;
    state.currentEvent = record;
    state.ownsEvent = false;
}

void Event_CUSTOM_set_displayIndex(ScriptingObjectPtr self, int32_t displayIndex)
{
    RecordOrThrow(self).displayIndex = displayIndex;
}

bool Event_CUSTOM_PopEvent(ScriptingObjectPtr target)
{
    return GUIManager::PopQueuedEvent(RecordOrThrow(target));
}

InternalCallBindingTable GetEventBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_EVENT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
