// Native bodies of the small calls of GUI, GUIUtility, GUISettings and
// GUILayoutUtility: the current display's GUI state, its windows, the copy
// buffer and the built-in skin.
#include <string>

#include "Libraries/NorvaEngine/IMGUICalls.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/CopyBuffer.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"

namespace
{
constexpr const char* kDefaultSkinName = "GameSkin/GameSkin.guiskin";
// Holds none until a lookup finds the skin, then spares later calls the search by name. It keeps
// an ID and not a pointer, so every use has to resolve it again and handle a null result.
InstanceID s_DefaultSkinID = kInstanceIDNone;

// Gives null both when the current display has no window state and when the ID is unknown, so
// callers must test the result.
GUIWindow* FindWindow(int32_t id)
{
    GUIWindowState* windows = GetCurrentGUIState().windowState;
    return windows != nullptr ? windows->FindWindowWithID(id) : nullptr;
}
} // namespace

void GUI_CUSTOM_set_changed(bool changed)
{
    GetCurrentGUIState().changed = changed ? 1 : 0;
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, NorvaEngine::Rect& result)
{
    const GUIWindow* window = FindWindow(id);
    // An unknown window yields a zero rect, so result is written on both paths. The fields are
    // copied one by one because the script API's Rect and the engine's Rectf are separate types.
    result = window != nullptr ? NorvaEngine::Rect{window->rect.x, window->rect.y, window->rect.width, window->rect.height}
                               : NorvaEngine::Rect{};
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int32_t id, NorvaEngine::Rect& rect)
{
    GUIWindow* window = FindWindow(id);
    if (window == nullptr)
        return;
    const Rectf moved(rect.x, rect.y, rect.width, rect.height);
    // The comparison is exact. A window at 10, 20, 200, 100 given those same numbers returns here
    // with its moved flag untouched, while an x of 11 stores the rect and sets the flag.
    if (window->rect.x == moved.x && window->rect.y == moved.y && window->rect.width == moved.width &&
        window->rect.height == moved.height)
        return;
    window->rect = moved;
    window->moved = true;
}

float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint()
{
    return GetCurrentGUIState().pixelsPerPoint;
}

int32_t GUIUtility_CUSTOM_Internal_GetHotControl()
{
    // The hot control sits behind a pointer that may be null, in which case the answer is 0. The
    // keyboard control is read straight from the GUI state and needs no such test.
    const GUIKeyboardState* lasting = GetCurrentGUIState().keyboardState;
    return lasting != nullptr ? lasting->hotControl : 0;
}

int32_t GUIUtility_CUSTOM_get_keyboardControl()
{
    return GetCurrentGUIState().keyboardControl;
}

ScriptingStringPtr GUIUtility_CUSTOM_get_systemCopyBuffer()
{
    // Only a character pointer is passed on, without a length, so text after an embedded zero
    // character is lost.
    return NewManagedString(GetSystemCopyBuffer().c_str());
}

void GUIUtility_CUSTOM_set_systemCopyBuffer(ScriptingStringPtr text)
{
    // A null script string is turned into an empty one, so it replaces the buffer's contents
    // instead of leaving them alone.
    SetSystemCopyBuffer(text != nullptr ? ManagedStringArg(text).ToUtf8() : std::string());
}

// Null when the built-in resources hold no skin; the script side then makes
// a plain one.
ScriptingObjectPtr GUIUtility_CUSTOM_Internal_GetDefaultSkin(int32_t /*skinMode*/)
{
    if (s_DefaultSkinID == kInstanceIDNone)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // Returning before the ID is assigned leaves it at none, so a call made too early does not
        // stop a later one from finding the skin. A failed name lookup is retried in the same way.
        if (!resources.IsReady())
            return nullptr;
        s_DefaultSkinID = resources.GetResourceInstanceID(FindTypeByClassID(ClassID::ManagedBehaviour), kDefaultSkinName);
    }
    if (s_DefaultSkinID == kInstanceIDNone)
        return nullptr;
    // This runs on every call that has a valid ID, and before that ID is resolved; keep the order.
    LoadBuiltinGUISkinScript();
    Object* skin = ResolvePPtrInstanceID(s_DefaultSkinID);
    return skin != nullptr ? GetManagedWrapper(skin) : nullptr;
}

void GUIUtility_CUSTOM_Internal_ExitGUI()
{
}

int32_t GUIUtility_CUSTOM_Internal_GetGUIDepth()
{
    return GetCurrentGUIState().guiDepth;
}

// The statics belong to the script API's own image: its GUIUtility releases
// them, called by name so the runtime links without that image. The
// displays' states stop using the master event's record first.
void ReleaseIMGUIScriptStatics()
{
    if (GetGUIManagerPtr() != nullptr)
        for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        {
            GUIState& state = GetGUIState(display);
            // A state that does not own its event only borrows the pointer, so it is cleared
            // before the script side releases its statics. States that own their event keep it.
            if (!state.ownsEvent)
                state.currentEvent = nullptr;
        }
    const trx::Image* image = trx::FindImage(kEngineAssembly);
    // Each lookup passes a null along, so a missing image, class or method all end at the single
    // test of release.
    const trx::Class* klass = image != nullptr ? trx::FindClass(image, "NorvaEngine", "GUIUtility") : nullptr;
    const trx::Method* release = klass != nullptr ? trx::FindMethod(klass, "Internal_ReleaseScriptStatics", 0) : nullptr;
    if (release == nullptr)
        return;
    trx::Exception* exception = nullptr;
    trx::Invoke(release, nullptr, nullptr, &exception);
}

InternalCallBindingTable GetIMGUIBindings()
{
    // The table is static because the returned value points into it after the function ends. Its
    // length comes from the array's size, so it follows the call list.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_IMGUI_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
