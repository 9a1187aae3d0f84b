// Native bodies of NorvaEngine.TouchScreenKeyboard, NorvaEngine.Handheld and
// NorvaEngine.Display: the keyboard record behind a script's keyboard object
// and the shell's one on-screen keyboard, vibration, and the shell's display
// sizes by native handle.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "Runtime/Managed/KeyboardBindings.h"

#include "Libraries/NorvaEngine/KeyboardCalls.h"
#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/OnScreenKeyboard.h"

namespace
{
// The configuration one script keyboard asked for.
struct TouchKeyboardRecord
{
    // The defaults are placeholders until the constructor helper copies in the script's arguments.
    int32_t type = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Overlays the script's argument struct by reference, so the field order must follow that struct.
// The binding check compares only size and alignment, and would not notice two int32_t fields
// being swapped.
struct KeyboardArguments
{
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};
} // namespace

// A script's keyboard arguments arrive as the record above, a script IntPtr
// as its value.
template<>
struct NorvaEngine::InternalCalls::NativeOf<NorvaEngine::TouchScreenKeyboard_InternalConstructorHelperArguments>
{
    using type = KeyboardArguments;
};
// An IntPtr passed by value goes through std::bit_cast in ToNative, which compiles only while both
// types have the same size.
template<>
struct NorvaEngine::InternalCalls::NativeOf<trx::IntPtr>
{
    using type = intptr_t;
};

namespace
{

// Records live until their keyboard object is finalised, which may never
// happen before the process ends; the live ones stay listed so they are
// still owned then. The finaliser thread destroys them too.
std::mutex s_RecordsMutex;
// Returns the shared set without locking, so callers must hold s_RecordsMutex while they use it.
// The set is allocated once and never deleted, so no static destructor runs on it at exit.
std::unordered_set<TouchKeyboardRecord*>& LiveRecords()
{
    static auto* records = new std::unordered_set<TouchKeyboardRecord*>();
    return *records;
}

TouchKeyboardRecord* NewRecord()
{
    auto* record = new TouchKeyboardRecord();
    std::lock_guard<std::mutex> lock(s_RecordsMutex);
    LiveRecords().insert(record);
    return record;
}

// Accepts null, so the constructor helper can call it for an object that has no record yet.
void DeleteRecord(TouchKeyboardRecord* record)
{
    if (record == nullptr)
        return;
    {
        // The record leaves the set before it is freed, so the set does not list a dead address.
        // The lock covers only the set; the delete happens after it is released.
        std::lock_guard<std::mutex> lock(s_RecordsMutex);
        LiveRecords().erase(record);
    }
    delete record;
}

// The receiver's first field holds the record's address (0 for none).
TouchKeyboardRecord* RecordOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    TouchKeyboardRecord* record = nullptr;
    // The field is reached by offset, just past the object header, and copied as raw bytes. A
    // zeroed field therefore reads as a null record.
    std::memcpy(&record, reinterpret_cast<char*>(self) + trx::kHeaderSize, sizeof(record));
    return record;
}

// Does not check self, so callers must know it is not null: the constructor helper raises first,
// and Destroy has already found a record through it.
void SetRecordOf(ScriptingObjectPtr self, TouchKeyboardRecord* record)
{
    std::memcpy(reinterpret_cast<char*>(self) + trx::kHeaderSize, &record, sizeof(record));
}
} // namespace

void TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self, KeyboardArguments& arguments,
                                                                              ScriptingStringPtr text, ScriptingStringPtr textPlaceholder)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    // A second construction of one object replaces its record.
    DeleteRecord(RecordOf(self));
    TouchKeyboardRecord* record = NewRecord();
    record->type = arguments.keyboardType;
    record->placeholder = ManagedStringArg(textPlaceholder).ToUtf8();
    // The script side passes its flags as 32-bit integers; any nonzero value counts as true.
    record->autocorrection = arguments.autocorrection != 0;
    record->multiline = arguments.multiline != 0;
    record->secure = arguments.secure != 0;
    record->alert = arguments.alert != 0;

    KeyboardParams params;
    params.type = record->type;
    params.autocorrection = record->autocorrection;
    params.multiline = record->multiline;
    params.secure = record->secure;
    params.alert = record->alert;
    // The initial text goes only to the shell and is not kept in the record. Later reads and
    // writes of the text go to the shell's keyboard.
    params.text = ManagedStringArg(text).ToUtf8();
    params.placeholder = record->placeholder;
    KeyboardSetParams(params);
    MarkKeyboardShowPending();
    // From here on the other calls accept this object, since they take a non-null record as the
    // sign of a usable keyboard.
    SetRecordOf(self, record);
}

void TouchScreenKeyboard_CUSTOM_Destroy(ScriptingObjectPtr self)
{
    TouchKeyboardRecord* record = RecordOf(self);
    if (record == nullptr)
        return;
    // Cleared before the release is handed over, so a second Destroy finds no record and cannot
    // free it twice. Getters called from then on report an empty text or false.
    SetRecordOf(self, nullptr);
    // The finaliser calls this; the record belongs to the main thread.
    ReleaseOnMainThread([](void* owned) { DeleteRecord(static_cast<TouchKeyboardRecord*>(owned)); }, record);
}

ScriptingStringPtr TouchScreenKeyboard_CUSTOM_get_text(ScriptingObjectPtr self)
{
    // The record serves only as a check that the object is still in use. The text comes from the
    // shell's one keyboard, so two live keyboard objects read the same text.
    if (RecordOf(self) == nullptr)
        return NewManagedString("");
    const std::string text = KeyboardGetText();
    return NewManagedStringWithLength(text.data(), text.size());
}

void TouchScreenKeyboard_CUSTOM_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (RecordOf(self) != nullptr)
        KeyboardSetText(ManagedStringArg(text).ToUtf8());
}

void TouchScreenKeyboard_CUSTOM_set_hideInput(bool hidden)
{
    // Takes no object and checks no record, so the setting applies to the shared keyboard
    // whichever script object is in use.
    KeyboardSetInputHidden(hidden);
}

bool TouchScreenKeyboard_CUSTOM_get_active(ScriptingObjectPtr self)
{
    return RecordOf(self) != nullptr && KeyboardIsActive();
}

void TouchScreenKeyboard_CUSTOM_set_active(ScriptingObjectPtr self, bool active)
{
    // After Destroy this does nothing, so a finished object cannot show or hide a keyboard another
    // object is using.
    if (RecordOf(self) == nullptr)
        return;
    if (active)
        KeyboardShow();
    else
        KeyboardHide();
}

bool TouchScreenKeyboard_CUSTOM_get_done(ScriptingObjectPtr self)
{
    return RecordOf(self) != nullptr && KeyboardIsDone();
}

bool TouchScreenKeyboard_CUSTOM_get_wasCanceled(ScriptingObjectPtr self)
{
    // Without a record the answer is false and the shell is not asked, as for active and done.
    return RecordOf(self) != nullptr && KeyboardWasCanceled();
}

void Handheld_CUSTOM_Vibrate()
{
    Vibrate();
}

void Display_CUSTOM_GetSystemExtImpl(intptr_t handle, int32_t& width, int32_t& height)
{
    NorvaDisplaySystemExtents(static_cast<uintptr_t>(handle), &width, &height);
}

void Display_CUSTOM_GetRenderingExtImpl(intptr_t handle, int32_t& width, int32_t& height)
{
    NorvaDisplayRenderingExtents(static_cast<uintptr_t>(handle), &width, &height);
}

int32_t Display_CUSTOM_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    // The shell takes the point as floats; rx and ry are filled through their addresses, and the
    // shell's result goes back to the script unchanged.
    return NorvaRelativeMouseAt(Vector2f(float(x), float(y)), &rx, &ry);
}

InternalCallBindingTable GetKeyboardBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_KEYBOARD_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}

namespace
{
// Hands the shell's displays to the script API: one native handle per
// display, in the shell's order.
void RebuildScriptDisplayList(const void* const* screens, int32_t count)
{
    // The class cache is read only once scripting is initialised. A null method covers both cases:
    // scripting not running, and the method not found.
    ScriptingMethodPtr method = IsScriptingInitialized() ? GetCoreScriptingClasses().displayRecreateDisplayList : nullptr;
    if (method == nullptr)
    {
        ErrorString("Displays: the script API is not running, so scripts cannot be told about the displays");
        return;
    }
    auto* handles = trx::Array<trx::IntPtr>::New(count);
    // The display pointers cross as plain integers and are not dereferenced here. Order matters,
    // since element i of the managed array is the shell's display i.
    for (int32_t i = 0; i < count; ++i)
        (*handles)[i].m_value = reinterpret_cast<intptr_t>(screens[i]);
    ManagedInvocation invocation(method);
    invocation.AddArray(handles);
    invocation.Invoke();
}

void DeliverDisplaysChanged()
{
    // Unlike the list rebuild, a notification with no script API to receive it is dropped without
    // an error.
    ScriptingMethodPtr method = IsScriptingInitialized() ? GetCoreScriptingClasses().displayFireDisplaysUpdated : nullptr;
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.Invoke();
}
} // namespace

void InstallDisplayListServices(PlayerLoopServices& services)
{
    // The two hooks go to different owners: the player loop calls the notification through its
    // services, while the shell gets the rebuild function.
    services.deliverDisplaysChanged = &DeliverDisplaysChanged;
    SetDisplayListRebuildFunction(&RebuildScriptDisplayList);
}
