// Native bodies of NorvaEngine.GUIStyle and NorvaEngine.GUIStyleState that
// stored script fields need: making and freeing the records, and what a
// style runs after it was filled from stored data (its state records and the
// references they hold, resolved without loading).
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/GUIDrawArguments.h"
#include "Libraries/NorvaEngine/GUIStyleCalls.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/text/Font.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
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

namespace
{
GUIStyle& StyleAt(intptr_t handle)
{
    return *reinterpret_cast<GUIStyle*>(handle);
}
} // namespace

ScriptingObjectPtr GUIStyleState_CUSTOM_GetBackgroundInternal(ScriptingObjectPtr self)
{
    return GetManagedWrapperForInstanceID(RecordOrThrow<GUIStyleState>(self).m_Background.instanceID);
}

void GUIStyleState_CUSTOM_INTERNAL_set_textColor(ScriptingObjectPtr self, NorvaEngine::Color& color)
{
    GUIStyleColor& target = RecordOrThrow<GUIStyleState>(self).m_TextColor;
    target.r = color.r;
    target.g = color.g;
    target.b = color.b;
    target.a = color.a;
}

void GUIStyle_CUSTOM_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index, intptr_t& result)
{
    GUIStyle& style = RecordOrThrow<GUIStyle>(self);
    result = index >= 0 && index < GUIStyle::kOffsetCount ? reinterpret_cast<intptr_t>(&style.m_Offsets[index]) : 0;
}

ScriptingStringPtr GUIStyle_CUSTOM_get_name(ScriptingObjectPtr self)
{
    return NewManagedString(RecordOrThrow<GUIStyle>(self).m_Name.c_str());
}

void GUIStyle_CUSTOM_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GUIStyle& style = RecordOrThrow<GUIStyle>(self);
    style.m_Name = name != nullptr ? ManagedStringArg(name).ToUtf8() : std::string();
}

#define NORVA_STYLE_FIELD(Type, name, member)                                                                          \
    Type GUIStyle_CUSTOM_get_##name(ScriptingObjectPtr self) { return RecordOrThrow<GUIStyle>(self).member; }         \
    void GUIStyle_CUSTOM_set_##name(ScriptingObjectPtr self, Type value) { RecordOrThrow<GUIStyle>(self).member = value; }
NORVA_STYLE_FIELD(float, fixedWidth, m_FixedWidth)
NORVA_STYLE_FIELD(float, fixedHeight, m_FixedHeight)
NORVA_STYLE_FIELD(bool, wordWrap, m_WordWrap)
NORVA_STYLE_FIELD(int32_t, imagePosition, m_ImagePosition)
NORVA_STYLE_FIELD(bool, stretchWidth, m_StretchWidth)
NORVA_STYLE_FIELD(bool, stretchHeight, m_StretchHeight)
NORVA_STYLE_FIELD(bool, richText, m_RichText)
#undef NORVA_STYLE_FIELD

float GUIStyle_CUSTOM_Internal_GetLineHeight(intptr_t handle)
{
    return StyleAt(handle).GetLineHeight();
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(intptr_t handle, NorvaEngine::Rect& position, ScriptingObjectPtr content,
                                                  int32_t controlID, bool on)
{
    const GUIContent native = ConvertGUIContent(content);
    StyleAt(handle).DrawWithControlID(GetCurrentGUIState(), Rectf(position.x, position.y, position.width, position.height),
                                      native, controlID, on);
}

void GUIStyle_CUSTOM_Internal_CalcSize(intptr_t handle, ScriptingObjectPtr content, Vector2f& size)
{
    size = StyleAt(handle).CalcSize(GetCurrentGUIState(), ConvertGUIContent(content));
}

void GUIStyle_CUSTOM_SetDefaultFont(ScriptingObjectPtr font)
{
    Object* native = GetNativeObject(font);
    SetGUISkinFont(native != nullptr ? dynamic_cast<TextRendering::Font*>(native) : nullptr);
}

// Copies every field of the other record; a released source leaves the
// receiver without one.
void GUIStyle_CUSTOM_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    intptr_t* handle = HandleField(self);
    if (handle == nullptr)
        RaiseNullReferenceException("GetRef");
    auto* copy = new GUIStyle();
    intptr_t* source = HandleField(other);
    if (source == nullptr || *source == 0)
    {
        delete copy;
        RaiseNullReferenceException("GetRef");
    }
    *copy = *reinterpret_cast<const GUIStyle*>(*source);
    *handle = reinterpret_cast<intptr_t>(copy);
}

// Indexes and sources come from the style's own fixed-index members and
// the value's record.
void GUIStyle_CUSTOM_AssignStyleState(ScriptingObjectPtr self, int32_t index, intptr_t source)
{
    GUIStyle& style = RecordOrThrow<GUIStyle>(self);
    if (index >= 0 && index < GUIStyle::kStateCount && source != 0)
        style.m_States[index] = *reinterpret_cast<const GUIStyleState*>(source);
}

void GUIStyle_CUSTOM_AssignRectOffset(ScriptingObjectPtr self, int32_t index, intptr_t source)
{
    GUIStyle& style = RecordOrThrow<GUIStyle>(self);
    if (index >= 0 && index < GUIStyle::kOffsetCount && source != 0)
        style.m_Offsets[index] = *reinterpret_cast<const RectOffset*>(source);
}

#define NORVA_STYLE_INT_FIELD(name, member)                                                                            \
    int32_t GUIStyle_CUSTOM_get_##name(ScriptingObjectPtr self) { return RecordOrThrow<GUIStyle>(self).member; }       \
    void GUIStyle_CUSTOM_set_##name(ScriptingObjectPtr self, int32_t value) { RecordOrThrow<GUIStyle>(self).member = value; }
NORVA_STYLE_INT_FIELD(alignment, m_Alignment)
NORVA_STYLE_INT_FIELD(clipping, m_TextClipping)
NORVA_STYLE_INT_FIELD(fontSize, m_FontSize)
NORVA_STYLE_INT_FIELD(fontStyle, m_FontStyle)
#undef NORVA_STYLE_INT_FIELD

void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(ScriptingObjectPtr self, Vector2f& value)
{
    value = RecordOrThrow<GUIStyle>(self).m_ContentOffset;
}

void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(ScriptingObjectPtr self, Vector2f& value)
{
    RecordOrThrow<GUIStyle>(self).m_ContentOffset = value;
}

void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr self, Vector2f& value)
{
    value = RecordOrThrow<GUIStyle>(self).m_ClipOffset;
}

void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, Vector2f& value)
{
    RecordOrThrow<GUIStyle>(self).m_ClipOffset = value;
}

void GUIStyle_CUSTOM_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    GUIStyle& style = RecordOrThrow<GUIStyle>(self);
    Object* native = GetNativeObject(font);
    style.m_Font.instanceID = native != nullptr ? native->GetInstanceID() : kInstanceIDNone;
}

ScriptingObjectPtr GUIStyle_CUSTOM_GetFontInternal(ScriptingObjectPtr self)
{
    return GetManagedWrapperForInstanceID(RecordOrThrow<GUIStyle>(self).m_Font.instanceID);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_CalcSizeWithConstraints(intptr_t handle, ScriptingObjectPtr content, Vector2f& constraints,
                                                                    Vector2f& size)
{
    size = StyleAt(handle).CalcSizeWithConstraints(GetCurrentGUIState(), ConvertGUIContent(content), constraints);
}

float GUIStyle_CUSTOM_Internal_CalcHeight(intptr_t handle, ScriptingObjectPtr content, float width)
{
    return StyleAt(handle).CalcHeight(GetCurrentGUIState(), ConvertGUIContent(content), width);
}

void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(intptr_t handle, ScriptingObjectPtr content, float& minWidth, float& maxWidth)
{
    StyleAt(handle).CalcMinMaxWidth(GetCurrentGUIState(), ConvertGUIContent(content), minWidth, maxWidth);
}

int32_t GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(intptr_t handle, ScriptingStringPtr text, float width)
{
    UTF16String native;
    if (text != nullptr)
    {
        const auto* string = reinterpret_cast<const trx::String*>(text);
        native = UTF16String(reinterpret_cast<const UTF16Char*>(string->Chars()), string->Length());
    }
    return StyleAt(handle).GetNumCharactersThatFitWithinWidth(native, width);
}

void GUIStyle_CUSTOM_Internal_Draw(ScriptingObjectPtr content, NorvaEngine::Internal_DrawArguments& arguments)
{
    const GUIContent native = ConvertGUIContent(content);
    const NorvaEngine::Rect& p = arguments.position;
    StyleAt(arguments.target)
        .Draw(GetCurrentGUIState(), Rectf(p.x, p.y, p.width, p.height), native, arguments.isHover != 0, arguments.isActive != 0,
              arguments.on != 0, arguments.hasKeyboardFocus != 0);
}

namespace
{
// Prefix labels keep their content past the next conversion into the
// shared one, which the field drawn beside them reuses.
GUIContent s_PrefixLabelContent;

Rectf ToRectf(const NorvaEngine::Rect& r)
{
    return Rectf(r.x, r.y, r.width, r.height);
}

ColorRGBAf ToColorf(const NorvaEngine::Color& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}
} // namespace

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(intptr_t handle, NorvaEngine::Rect& position, ScriptingObjectPtr content,
                                                            int32_t controlID, bool on)
{
    ConvertGUIContent(content, s_PrefixLabelContent);
    StyleAt(handle).DrawWithControlID(GetCurrentGUIState(), ToRectf(position), s_PrefixLabelContent, controlID, on);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_SetMouseTooltip(ScriptingObjectPtr self, ScriptingStringPtr tooltip, NorvaEngine::Rect& screenRect)
{
    RecordOrThrow<GUIStyle>(self);
    std::u16string tip;
    if (tooltip != nullptr)
    {
        const auto* string = reinterpret_cast<const trx::String*>(tooltip);
        tip.assign(reinterpret_cast<const char16_t*>(string->Chars()), size_t(string->Length()));
    }
    GetCurrentGUIState().SetMouseTooltip(tip, ToRectf(screenRect));
}

// Without a GUI manager no input was ever recorded: flashing counts from
// start-up.
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    const GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? float(manager->GetLastInputEventTime(GetCurrentGUIDisplay())) : 0.0f;
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(intptr_t handle, NorvaEngine::Rect& position, ScriptingObjectPtr content, int32_t index,
                                                       NorvaEngine::Color& cursorColor)
{
    const GUIContent& native = ConvertGUIContent(content);
    StyleAt(handle).DrawCursor(GetCurrentGUIState(), ToRectf(position), native, index, ToColorf(cursorColor));
}

void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(ScriptingObjectPtr content, NorvaEngine::Internal_DrawWithTextSelectionArguments& arguments)
{
    const GUIContent& native = ConvertGUIContent(content);
    StyleAt(arguments.target)
        .DrawWithTextSelection(GetCurrentGUIState(), ToRectf(arguments.position), native, arguments.isHover != 0, arguments.isActive != 0,
                               arguments.on != 0, arguments.hasKeyboardFocus != 0, arguments.drawSelectionAsComposition != 0,
                               arguments.firstPos, arguments.lastPos, ToColorf(arguments.cursorColor), ToColorf(arguments.selectionColor));
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(intptr_t handle, NorvaEngine::Rect& position, ScriptingObjectPtr content,
                                                                   int32_t index, Vector2f& pixel)
{
    const GUIContent& native = ConvertGUIContent(content);
    pixel = StyleAt(handle).GetCursorPixelPosition(GetCurrentGUIState(), ToRectf(position), native, index);
}

int32_t GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(intptr_t handle, NorvaEngine::Rect& position, ScriptingObjectPtr content,
                                                                    Vector2f& pixel)
{
    const GUIContent& native = ConvertGUIContent(content);
    return StyleAt(handle).GetCursorStringIndex(GetCurrentGUIState(), ToRectf(position), native, pixel);
}

InternalCallBindingTable GetGUIStyleBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_GUI_STYLE_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}

// Engine bindings hand these argument records to scripts, so the engine
// registers them itself: a program without the managed images has them too.
TRX_DEFINE_CLASS(NorvaEngine::Internal_DrawArguments)
TRX_DEFINE_CLASS(NorvaEngine::Internal_DrawWithTextSelectionArguments)
