#include "Libraries/NorvaEngine/ValueHolders.h"

#include <cmath>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/GUIStyleCalls.h"
#include "Libraries/NorvaEngine/IMGUI.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
void Gradient::Construct()
{
    NORVA_CHECKED_CALL(Gradient, Init)(this);
}

void Gradient::Finalize()
{
    NORVA_CHECKED_CALL(Gradient, Cleanup)(this);
}

void RectOffset::Construct()
{
    NORVA_CHECKED_CALL(RectOffset, Init)(this);
}

// A borrowed record belongs to its style.
void RectOffset::Finalize()
{
    if (m_SourceStyle == nullptr)
        NORVA_CHECKED_CALL(RectOffset, Cleanup)(this);
}

int32_t RectOffset::get_left()
{
    return NORVA_CHECKED_CALL(RectOffset, get_left)(this);
}
void RectOffset::set_left(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_left)(this, value);
}
int32_t RectOffset::get_right()
{
    return NORVA_CHECKED_CALL(RectOffset, get_right)(this);
}
void RectOffset::set_right(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_right)(this, value);
}
int32_t RectOffset::get_top()
{
    return NORVA_CHECKED_CALL(RectOffset, get_top)(this);
}
void RectOffset::set_top(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_top)(this, value);
}
int32_t RectOffset::get_bottom()
{
    return NORVA_CHECKED_CALL(RectOffset, get_bottom)(this);
}
void RectOffset::set_bottom(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_bottom)(this, value);
}
int32_t RectOffset::get_horizontal()
{
    return NORVA_CHECKED_CALL(RectOffset, get_horizontal)(this);
}
int32_t RectOffset::get_vertical()
{
    return NORVA_CHECKED_CALL(RectOffset, get_vertical)(this);
}

void GUIStyleState::Construct()
{
    NORVA_CHECKED_CALL(GUIStyleState, Init)(this);
}

// A borrowed state belongs to its style.
void GUIStyleState::Finalize()
{
    if (m_SourceStyle == nullptr)
        NORVA_CHECKED_CALL(GUIStyleState, Cleanup)(this);
}

GUIStyleState* GUIStyleState::FromStyleDuringLoad(GUIStyle* style, intptr_t source)
{
    GUIStyleState* state = trx::New<GUIStyleState>();
    state->nativeHandle = source;
    state->m_SourceStyle = style;
    state->m_Background =
        NORVA_CHECKED_CALL(GUIStyleState, GetBackgroundInternalFromDeserialization)(state);
    return state;
}

GUIStyleState* GUIStyleState::FromStyle(GUIStyle* style, intptr_t source)
{
    GUIStyleState* state = trx::New<GUIStyleState>();
    state->nativeHandle = source;
    state->m_SourceStyle = style;
    state->m_Background = NORVA_CHECKED_CALL(GUIStyleState, GetBackgroundInternal)(state);
    return state;
}

void GUIStyleState::set_textColor(Color color)
{
    NORVA_CHECKED_CALL(GUIStyleState, INTERNAL_set_textColor)(this, color);
}


void GUIStyle::Construct()
{
    NORVA_CHECKED_CALL(GUIStyle, Init)(this);
}

void GUIStyle::Finalize()
{
    NORVA_CHECKED_CALL(GUIStyle, Cleanup)(this);
}

intptr_t GUIStyle::GetStyleStatePtr(int32_t index)
{
    intptr_t pointer = 0;
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_GetStyleStatePtr)
    (this, index, pointer);
    return pointer;
}

intptr_t GUIStyle::GetRectOffsetPtr(int32_t index)
{
    intptr_t pointer = 0;
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_GetRectOffsetPtr)(this, index, pointer);
    return pointer;
}

GUIStyle* GUIStyle::get_none()
{
    if (s_None == nullptr)
    {
        GUIStyle* none = trx::New<GUIStyle>();
        none->Construct();
        s_None = none;
    }
    return s_None;
}

void GUIStyle::ConstructCopy(GUIStyle* other)
{
    NORVA_CHECKED_CALL(GUIStyle, InitCopy)(this, other);
}

GUIStyleState*& GUIStyle::StateCache(int32_t index)
{
    GUIStyleState** const states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return *states[index];
}

GUIStyleState* GUIStyle::State(int32_t index)
{
    GUIStyleState*& cache = StateCache(index);
    if (cache == nullptr)
        cache = GUIStyleState::FromStyle(this, GetStyleStatePtr(index));
    return cache;
}

void GUIStyle::AssignState(int32_t index, GUIStyleState* value)
{
    if (value == nullptr)
        trx::RaiseNullReferenceException();
    NORVA_CHECKED_CALL(GUIStyle, AssignStyleState)(this, index, value->nativeHandle);
}

GUIStyleState* GUIStyle::get_normal() { return State(0); }
GUIStyleState* GUIStyle::get_hover() { return State(1); }
GUIStyleState* GUIStyle::get_active() { return State(2); }
GUIStyleState* GUIStyle::get_focused() { return State(3); }
GUIStyleState* GUIStyle::get_onNormal() { return State(4); }
GUIStyleState* GUIStyle::get_onHover() { return State(5); }
GUIStyleState* GUIStyle::get_onActive() { return State(6); }
GUIStyleState* GUIStyle::get_onFocused() { return State(7); }

namespace
{
RectOffset* BorrowedOffset(GUIStyle* style, intptr_t pointer)
{
    RectOffset* offset = trx::New<RectOffset>();
    offset->nativeHandle = pointer;
    offset->m_SourceStyle = style;
    return offset;
}
} // namespace

RectOffset* GUIStyle::Offset(RectOffset*& cache, int32_t index)
{
    if (cache == nullptr)
        cache = BorrowedOffset(this, GetRectOffsetPtr(index));
    return cache;
}

void GUIStyle::AssignOffset(int32_t index, RectOffset* value)
{
    if (value == nullptr)
        trx::RaiseNullReferenceException();
    NORVA_CHECKED_CALL(GUIStyle, AssignRectOffset)(this, index, value->nativeHandle);
}

RectOffset* GUIStyle::get_border() { return Offset(m_Border, 0); }
RectOffset* GUIStyle::get_margin() { return Offset(m_Margin, 1); }
RectOffset* GUIStyle::get_padding() { return Offset(m_Padding, 2); }
RectOffset* GUIStyle::get_overflow() { return Offset(m_Overflow, 3); }

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value{0.0f, 0.0f};
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_get_contentOffset)(this, value);
    return value;
}

void GUIStyle::set_contentOffset(Vector2 value)
{
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_set_contentOffset)(this, value);
}

Vector2 GUIStyle::get_Internal_clipOffset()
{
    Vector2 value{0.0f, 0.0f};
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_get_Internal_clipOffset)(this, value);
    return value;
}

void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_set_Internal_clipOffset)(this, value);
}

trx::Object* GUIStyle::get_font()
{
    return NORVA_CHECKED_CALL(GUIStyle, GetFontInternal)(this);
}

void GUIStyle::set_font(trx::Object* font)
{
    NORVA_CHECKED_CALL(GUIStyle, SetFontInternal)(this, font);
    m_FontCache = font;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2 size{0.0f, 0.0f};
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_Internal_CalcSizeWithConstraints)(nativeHandle, content, constraints, size);
    return size;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return NORVA_CHECKED_CALL(GUIStyle, Internal_CalcHeight)(nativeHandle, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    NORVA_CHECKED_CALL(GUIStyle, Internal_CalcMinMaxWidth)(nativeHandle, content, minWidth, maxWidth);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(trx::String* text, float width)
{
    return NORVA_CHECKED_CALL(GUIStyle, Internal_GetNumCharactersThatFitWithinWidth)(nativeHandle, text, width);
}

#define NORVA_STYLE_PROPERTY(Type, name)                                                                               \
    Type GUIStyle::get_##name() { return NORVA_CHECKED_CALL(GUIStyle, get_##name)(this); }                           \
    void GUIStyle::set_##name(Type value) { NORVA_CHECKED_CALL(GUIStyle, set_##name)(this, value); }
NORVA_STYLE_PROPERTY(trx::String*, name)
NORVA_STYLE_PROPERTY(float, fixedWidth)
NORVA_STYLE_PROPERTY(float, fixedHeight)
NORVA_STYLE_PROPERTY(bool, wordWrap)
NORVA_STYLE_PROPERTY(int32_t, imagePosition)
NORVA_STYLE_PROPERTY(bool, stretchWidth)
NORVA_STYLE_PROPERTY(bool, stretchHeight)
NORVA_STYLE_PROPERTY(bool, richText)
NORVA_STYLE_PROPERTY(int32_t, alignment)
NORVA_STYLE_PROPERTY(int32_t, clipping)
NORVA_STYLE_PROPERTY(int32_t, fontSize)
NORVA_STYLE_PROPERTY(int32_t, fontStyle)
#undef NORVA_STYLE_PROPERTY

float RoundLineHeight(float nativeHeight)
{
    // The default rounding mode rounds halves to even.
    return float(std::nearbyint(double(nativeHeight)));
}

float GUIStyle::get_lineHeight()
{
    return RoundLineHeight(NORVA_CHECKED_CALL(GUIStyle, Internal_GetLineHeight)(nativeHandle));
}

bool GUIStyle::get_heightDependsOnWidth()
{
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
{
    RectOffset* padding = get_padding();
    const float fixedWidth = get_fixedWidth();
    const float fixedHeight = get_fixedHeight();
    const float width =
        fixedWidth != 0.0f ? fixedWidth : std::ceil(contentSize.x + float(padding->get_left()) + float(padding->get_right()));
    const float height =
        fixedHeight != 0.0f ? fixedHeight : std::ceil(contentSize.y + float(padding->get_top()) + float(padding->get_bottom()));
    return {width, height};
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 size{0.0f, 0.0f};
    NORVA_CHECKED_CALL(GUIStyle, Internal_CalcSize)(nativeHandle, content, size);
    return size;
}

void GUIStyle::DrawContent(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Internal_DrawArguments arguments;
    arguments.target = nativeHandle;
    arguments.position = position;
    arguments.isHover = isHover ? 1 : 0;
    arguments.isActive = isActive ? 1 : 0;
    arguments.on = on ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    NORVA_CHECKED_CALL(GUIStyle, Internal_Draw)(content, arguments);
}

void GUIStyle::DrawFlags(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawContent(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawText(Rect position, trx::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawContent(position, GUIContent::Scratch(text), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawImage(Rect position, trx::Object* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawContent(position, GUIContent::ScratchImage(image), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID)
{
    DrawOn(position, content, controlID, false);
}

void GUIStyle::DrawOn(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
    {
        Debug::LogError(trx::String::FromUtf8("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_Internal_Draw2)(nativeHandle, position, content, controlID, on);
}

Color CursorFlashColor(Color shown, float speed, float sinceFlashStart)
{
    if (speed == 0.0f)
        return shown;
    const float rel = std::fmod(sinceFlashStart, speed);
    return rel / speed < 0.5f ? shown : Color{0.0f, 0.0f, 0.0f, 0.0f};
}

namespace
{
Color CursorColorNow(GUISettings* settings)
{
    const float since = Time::get_realtimeSinceStartup() - NORVA_CHECKED_CALL(GUIStyle, Internal_GetCursorFlashOffset)();
    return CursorFlashColor(settings->get_cursorColor(), settings->get_cursorFlashSpeed(), since);
}

Event* CurrentEventOrThrow()
{
    Event* current = Event::get_current();
    if (current == nullptr)
        trx::RaiseNullReferenceException();
    return current;
}

constexpr int32_t kRepaintEvent = 7;
} // namespace

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t, int32_t character)
{
    if (CurrentEventOrThrow()->get_type() != kRepaintEvent)
        return;
    Color color = CursorColorNow(GUI::get_skin()->get_settings());
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_Internal_DrawCursor)(nativeHandle, position, content, character, color);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                     int32_t lastSelectedCharacter)
{
    DrawWithTextSelectionAs(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
}

void GUIStyle::DrawWithTextSelectionAs(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                       int32_t lastSelectedCharacter, bool drawSelectionAsComposition)
{
    Event* current = CurrentEventOrThrow();
    GUISettings* settings = GUI::get_skin()->get_settings();
    Internal_DrawWithTextSelectionArguments arguments;
    arguments.target = nativeHandle;
    arguments.position = position;
    arguments.firstPos = firstSelectedCharacter;
    arguments.lastPos = lastSelectedCharacter;
    arguments.cursorColor = CursorColorNow(settings);
    arguments.selectionColor = settings->get_selectionColor();
    const Vector2 mouse = current->get_mousePosition();
    const bool inside = mouse.x >= position.x && mouse.x < position.x + position.width && mouse.y >= position.y &&
                        mouse.y < position.y + position.height;
    arguments.isHover = inside ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && showKeyboardFocus ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    NORVA_CHECKED_CALL(GUIStyle, Internal_DrawWithTextSelection)(content, arguments);
}

void GUIStyle::Internal_DrawPrefixLabel(intptr_t target, Rect position, GUIContent* content, int32_t controlID, bool on)
{
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_Internal_DrawPrefixLabel)(target, position, content, controlID, on);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 pixel{0.0f, 0.0f};
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition)(nativeHandle, position, content, cursorStringIndex, pixel);
    return pixel;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    return NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex)(nativeHandle, position, content, cursorPixelPosition);
}

void GUIStyle::SetMouseTooltip(trx::String* tooltip, Rect screenRect)
{
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_SetMouseTooltip)(this, tooltip, screenRect);
}

GUIStyle* GUIStyle::FromName(trx::String* name)
{
    GUISkin* skin = GUISkin::s_ActiveSkin;
    if (!NorvaEngine::Object::op_Implicit(skin))
    {
        Debug::LogError(trx::String::FromUtf8("No GUI skin is active: GUI styles can only be found by name inside OnGUI"));
        return GUISkin::get_error();
    }
    return skin->GetStyle(name);
}

trx::String* GUIStyle::ToString()
{
    return trx::String::FromUtf8("GUIStyle '" + trx::ToUtf8(get_name()) + "'");
}

void GUIStyle::InternalOnAfterDeserialize()
{
    m_FontCache = NORVA_CHECKED_CALL(GUIStyle, GetFontInternalDuringLoadingThread)(this);
    GUIStyleState** const states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    for (int32_t i = 0; i < 8; ++i)
        *states[i] = GUIStyleState::FromStyleDuringLoad(this, GetStyleStatePtr(i));
}

void RegisterValueHolderApi()
{
    using trx::RegisterClass;
    constexpr const char* kImage = kNorvaEngineImageName;
    RegisterClass<Gradient>(kImage, "NorvaEngine", "Gradient")
        .Field("m_Ptr", &Gradient::m_Ptr, trx::kFieldPrivate)
        .Constructor(&Gradient::Construct)
        .Finalizer();
    RegisterClass<RectOffset>(kImage, "NorvaEngine", "RectOffset")
        .Field("nativeHandle", &RectOffset::nativeHandle, trx::kFieldPrivate)
        .Field("m_SourceStyle", &RectOffset::m_SourceStyle, trx::kFieldPrivate)
        .Constructor(&RectOffset::Construct)
        .Finalizer()
        .Method("get_left", &RectOffset::get_left)
        .Method("set_left", &RectOffset::set_left)
        .Method("get_right", &RectOffset::get_right)
        .Method("set_right", &RectOffset::set_right)
        .Method("get_top", &RectOffset::get_top)
        .Method("set_top", &RectOffset::set_top)
        .Method("get_bottom", &RectOffset::get_bottom)
        .Method("set_bottom", &RectOffset::set_bottom)
        .Method("get_horizontal", &RectOffset::get_horizontal)
        .Method("get_vertical", &RectOffset::get_vertical);
    RegisterClass<GUIStyle>(kImage, "NorvaEngine", "GUIStyle")
        .Field("nativeHandle", &GUIStyle::nativeHandle, trx::kFieldPrivate)
        .Field("m_Normal", &GUIStyle::m_Normal, trx::kFieldPrivate)
        .Field("m_Hover", &GUIStyle::m_Hover, trx::kFieldPrivate)
        .Field("m_Active", &GUIStyle::m_Active, trx::kFieldPrivate)
        .Field("m_Focused", &GUIStyle::m_Focused, trx::kFieldPrivate)
        .Field("m_OnNormal", &GUIStyle::m_OnNormal, trx::kFieldPrivate)
        .Field("m_OnHover", &GUIStyle::m_OnHover, trx::kFieldPrivate)
        .Field("m_OnActive", &GUIStyle::m_OnActive, trx::kFieldPrivate)
        .Field("m_OnFocused", &GUIStyle::m_OnFocused, trx::kFieldPrivate)
        .Field("m_Border", &GUIStyle::m_Border, trx::kFieldPrivate)
        .Field("m_Padding", &GUIStyle::m_Padding, trx::kFieldPrivate)
        .Field("m_Margin", &GUIStyle::m_Margin, trx::kFieldPrivate)
        .Field("m_Overflow", &GUIStyle::m_Overflow, trx::kFieldPrivate)
        .Field("m_FontCache", &GUIStyle::m_FontCache, trx::kFieldPrivate)
        .Constructor(&GUIStyle::Construct)
        .Finalizer()
        .Method("InternalOnAfterDeserialize", &GUIStyle::InternalOnAfterDeserialize, trx::kMethodPrivate)
        .Method("GetStyleStatePtr", &GUIStyle::GetStyleStatePtr, trx::kMethodPrivate)
        .Method("GetRectOffsetPtr", &GUIStyle::GetRectOffsetPtr, trx::kMethodPrivate)
        .StaticField("s_None", &GUIStyle::s_None, trx::kFieldPrivate)
        .StaticField("showKeyboardFocus", &GUIStyle::showKeyboardFocus, trx::kFieldPrivate)
        .Constructor(&GUIStyle::ConstructCopy)
        .Method("get_none", &GUIStyle::get_none)
        .Method("get_normal", &GUIStyle::get_normal)
        .Method("set_normal", &GUIStyle::set_normal)
        .Method("get_hover", &GUIStyle::get_hover)
        .Method("set_hover", &GUIStyle::set_hover)
        .Method("get_active", &GUIStyle::get_active)
        .Method("set_active", &GUIStyle::set_active)
        .Method("get_focused", &GUIStyle::get_focused)
        .Method("set_focused", &GUIStyle::set_focused)
        .Method("get_onNormal", &GUIStyle::get_onNormal)
        .Method("set_onNormal", &GUIStyle::set_onNormal)
        .Method("get_onHover", &GUIStyle::get_onHover)
        .Method("set_onHover", &GUIStyle::set_onHover)
        .Method("get_onActive", &GUIStyle::get_onActive)
        .Method("set_onActive", &GUIStyle::set_onActive)
        .Method("get_onFocused", &GUIStyle::get_onFocused)
        .Method("set_onFocused", &GUIStyle::set_onFocused)
        .Method("get_border", &GUIStyle::get_border)
        .Method("set_border", &GUIStyle::set_border)
        .Method("get_padding", &GUIStyle::get_padding)
        .Method("set_padding", &GUIStyle::set_padding)
        .Method("get_margin", &GUIStyle::get_margin)
        .Method("set_margin", &GUIStyle::set_margin)
        .Method("get_overflow", &GUIStyle::get_overflow)
        .Method("set_overflow", &GUIStyle::set_overflow)
        .Method("get_alignment", &GUIStyle::get_alignment)
        .Method("set_alignment", &GUIStyle::set_alignment)
        .Method("get_clipping", &GUIStyle::get_clipping)
        .Method("set_clipping", &GUIStyle::set_clipping)
        .Method("get_fontSize", &GUIStyle::get_fontSize)
        .Method("set_fontSize", &GUIStyle::set_fontSize)
        .Method("get_fontStyle", &GUIStyle::get_fontStyle)
        .Method("set_fontStyle", &GUIStyle::set_fontStyle)
        .Method("get_contentOffset", &GUIStyle::get_contentOffset)
        .Method("set_contentOffset", &GUIStyle::set_contentOffset)
        .Method("get_Internal_clipOffset", &GUIStyle::get_Internal_clipOffset)
        .Method("set_Internal_clipOffset", &GUIStyle::set_Internal_clipOffset)
        .Method("get_clipOffset", &GUIStyle::get_Internal_clipOffset)
        .Method("set_clipOffset", &GUIStyle::set_Internal_clipOffset)
        .Method("get_font", &GUIStyle::get_font)
        .Method("set_font", &GUIStyle::set_font)
        .Method("CalcSizeWithConstraints", &GUIStyle::CalcSizeWithConstraints)
        .Method("CalcHeight", &GUIStyle::CalcHeight)
        .Method("CalcMinMaxWidth", &GUIStyle::CalcMinMaxWidth)
        .Method("GetNumCharactersThatFitWithinWidth", &GUIStyle::GetNumCharactersThatFitWithinWidth)
        .Method("get_name", &GUIStyle::get_name)
        .Method("set_name", &GUIStyle::set_name)
        .Method("get_fixedWidth", &GUIStyle::get_fixedWidth)
        .Method("set_fixedWidth", &GUIStyle::set_fixedWidth)
        .Method("get_fixedHeight", &GUIStyle::get_fixedHeight)
        .Method("set_fixedHeight", &GUIStyle::set_fixedHeight)
        .Method("get_wordWrap", &GUIStyle::get_wordWrap)
        .Method("set_wordWrap", &GUIStyle::set_wordWrap)
        .Method("get_imagePosition", &GUIStyle::get_imagePosition)
        .Method("set_imagePosition", &GUIStyle::set_imagePosition)
        .Method("get_stretchWidth", &GUIStyle::get_stretchWidth)
        .Method("set_stretchWidth", &GUIStyle::set_stretchWidth)
        .Method("get_stretchHeight", &GUIStyle::get_stretchHeight)
        .Method("set_stretchHeight", &GUIStyle::set_stretchHeight)
        .Method("get_richText", &GUIStyle::get_richText)
        .Method("set_richText", &GUIStyle::set_richText)
        .Method("get_lineHeight", &GUIStyle::get_lineHeight)
        .Method("get_heightDependsOnWidth", &GUIStyle::get_heightDependsOnWidth)
        .Method("CalcScreenSize", &GUIStyle::CalcScreenSize)
        .Method("CalcSize", &GUIStyle::CalcSize)
        .Method("Draw", &GUIStyle::DrawFlags)
        .Method("Draw", &GUIStyle::DrawText)
        .Method("Draw", &GUIStyle::DrawImage)
        .Method("Draw", &GUIStyle::DrawContent)
        .Method("Draw", &GUIStyle::Draw)
        .Method("Draw", &GUIStyle::DrawOn)
        .Method("DrawCursor", &GUIStyle::DrawCursor)
        .Method("DrawWithTextSelection", &GUIStyle::DrawWithTextSelection)
        .Method("DrawWithTextSelection", &GUIStyle::DrawWithTextSelectionAs)
        .Method("Internal_DrawPrefixLabel", &GUIStyle::Internal_DrawPrefixLabel, trx::kMethodPrivate)
        .Method("GetCursorPixelPosition", &GUIStyle::GetCursorPixelPosition)
        .Method("GetCursorStringIndex", &GUIStyle::GetCursorStringIndex)
        .Method("SetMouseTooltip", &GUIStyle::SetMouseTooltip)
        .Method("op_Implicit", &GUIStyle::FromName)
        .Method("ToString", &GUIStyle::ToString);
    RegisterClass<GUIStyleState>(kImage, "NorvaEngine", "GUIStyleState")
        .Field("nativeHandle", &GUIStyleState::nativeHandle, trx::kFieldPrivate)
        .Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, trx::kFieldPrivate)
        .Field("m_Background", &GUIStyleState::m_Background, trx::kFieldPrivate)
        .Constructor(&GUIStyleState::Construct)
        .Finalizer()
        .Method("FromStyleDuringLoad", &GUIStyleState::FromStyleDuringLoad, trx::kMethodPrivate)
        .Method("FromStyle", &GUIStyleState::FromStyle, trx::kMethodPrivate)
        .Method("set_textColor", &GUIStyleState::set_textColor);
    RegisterClass<ISerializationCallbackReceiver>(kImage, "NorvaEngine", "ISerializationCallbackReceiver")
        .Method("OnBeforeSerialize", &ISerializationCallbackReceiver::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &ISerializationCallbackReceiver::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
