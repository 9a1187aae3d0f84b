// Native bodies of the small calls of GUI, GUIUtility, GUISettings and
// GUILayoutUtility: the current display's GUI state, its windows, the copy
// buffer and the built-in skin.
#include <string>

#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/GUILayoutUtility.h"
#include "Libraries/NorvaEngine/IMGUI.h"
#include "Libraries/NorvaEngine/IMGUICalls.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/CopyBuffer.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"

namespace
{
constexpr const char* kDefaultSkinName = "GameSkin/GameSkin.guiskin";
InstanceID s_DefaultSkinID = kInstanceIDNone;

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
    result = window != nullptr ? NorvaEngine::Rect{window->rect.x, window->rect.y, window->rect.width, window->rect.height}
                               : NorvaEngine::Rect{};
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int32_t id, NorvaEngine::Rect& rect)
{
    GUIWindow* window = FindWindow(id);
    if (window == nullptr)
        return;
    const Rectf moved(rect.x, rect.y, rect.width, rect.height);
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
    const GUIKeyboardState* lasting = GetCurrentGUIState().keyboardState;
    return lasting != nullptr ? lasting->hotControl : 0;
}

int32_t GUIUtility_CUSTOM_get_keyboardControl()
{
    return GetCurrentGUIState().keyboardControl;
}

ScriptingStringPtr GUIUtility_CUSTOM_get_systemCopyBuffer()
{
    return NewManagedString(GetSystemCopyBuffer().c_str());
}

void GUIUtility_CUSTOM_set_systemCopyBuffer(ScriptingStringPtr text)
{
    SetSystemCopyBuffer(text != nullptr ? ManagedStringArg(text).ToUtf8() : std::string());
}

// Null when the built-in resources hold no skin; the script side then makes
// a plain one.
ScriptingObjectPtr GUIUtility_CUSTOM_Internal_GetDefaultSkin(int32_t /*skinMode*/)
{
    if (s_DefaultSkinID == kInstanceIDNone)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        if (!resources.IsReady())
            return nullptr;
        s_DefaultSkinID = resources.GetResourceInstanceID(FindTypeByClassID(ClassID::ManagedBehaviour), kDefaultSkinName);
    }
    if (s_DefaultSkinID == kInstanceIDNone)
        return nullptr;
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

namespace
{
void ReleaseRecord(NorvaEngine::LayoutRecord* record)
{
    if (record == nullptr)
        return;
    NorvaEngine::ReleaseLayoutGroup(record->root);
    NorvaEngine::ReleaseLayoutGroup(record->windowGroups);
}

void ReleaseRecords(trx::Dictionary<int32_t, NorvaEngine::LayoutRecord*>* records)
{
    if (records == nullptr || records->_values == nullptr)
        return;
    for (int32_t i = 0; i < records->_used; ++i)
        if (records->_hashes->Data()[i] != -1)
            ReleaseRecord(records->_values->Data()[i]);
}

void ReleaseStyle(NorvaEngine::GUIStyle* style)
{
    if (style != nullptr)
        style->Finalize();
}
} // namespace

// The collector scans conservatively, so an object these statics held may
// outlive the last collection: the records they own are released here, as
// nothing runs GUI code any more.
void ReleaseIMGUIScriptStatics()
{
    using namespace NorvaEngine;
    if (Event::s_MasterEvent != nullptr)
    {
        // The displays' states were lent the record: they stop using it.
        const auto* record = reinterpret_cast<const GUIEvent*>(Event::s_MasterEvent->nativeHandle);
        if (GetGUIManagerPtr() != nullptr)
            for (int32_t display = 0; display < kGUIDisplayCount; ++display)
                if (GetGUIState(display).currentEvent == record)
                    GetGUIState(display).currentEvent = nullptr;
        Event::s_MasterEvent->Finalize();
    }
    ReleaseRecords(GUILayoutUtility::s_RecordsByScript);
    ReleaseRecords(GUILayoutUtility::s_RecordsByWindow);
    if (GUIUtility::s_PlainSkin != nullptr)
    {
        for (int32_t k = 0; k < GUISkin::kSlotCount; ++k)
            ReleaseStyle(GUIUtility::s_PlainSkin->Slot(k));
        if (::Object* skin = GetNativeObject(reinterpret_cast<ScriptingObjectPtr>(GUIUtility::s_PlainSkin)))
            DestroyObject(skin);
    }
    ReleaseStyle(GUISkin::s_Error);
    ReleaseStyle(GUIStyle::s_None);
    ReleaseStyle(GUILayoutUtility::s_SpacerStyle);
    Event::s_Current = Event::s_MasterEvent = nullptr;
    GUIContent::s_TextScratch = GUIContent::s_ImageScratch = GUIContent::s_TextImageScratch = GUIContent::s_None = nullptr;
    GUISkin::s_ActiveSkin = nullptr;
    GUISkin::s_Error = nullptr;
    GUISkin::m_SkinChanged = nullptr;
    GUI::s_Skin = nullptr;
    GUIUtility::s_PlainSkin = nullptr;
    GUIStyle::s_None = nullptr;
    GUILayoutUtility::s_RecordsByScript = GUILayoutUtility::s_RecordsByWindow = nullptr;
    GUILayoutUtility::s_Current = nullptr;
    GUILayoutUtility::s_SpacerStyle = nullptr;
}

InternalCallBindingTable GetIMGUIBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_IMGUI_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
