#pragma once
// NorvaEngine.Gradient, NorvaEngine.RectOffset, NorvaEngine.GUIStyle and
// NorvaEngine.GUIStyleState: managed faces of one native record each (the
// engine's Gradient, four insets, a GUI style, one of its states), reached
// through the handle in their first field, as far as stored script fields
// need them; and ISerializationCallbackReceiver, which script classes
// implement to prepare their fields around serialization.
#include <cstdint>

#include "Libraries/NorvaEngine/GUIDrawArguments.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
class GUIStyle;
class GUIContent;

class Gradient : public trx::Object
{
public:
    intptr_t m_Ptr = 0;

    void Construct();
    void Finalize();
};

// Owns its record, or borrows one inside the style it came from.
class RectOffset : public trx::Object
{
public:
    intptr_t nativeHandle = 0;
    GUIStyle* m_SourceStyle = nullptr;

    void Construct();
    void Finalize();
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
};

// Owns a standalone state, or borrows one inside the style it came from.
class GUIStyleState : public trx::Object
{
public:
    intptr_t nativeHandle = 0;
    GUIStyle* m_SourceStyle = nullptr;
    trx::Object* m_Background = nullptr;

    void Construct();
    void Finalize();
    // A state inside the style's record, its background resolved the way
    // the loading thread may.
    static GUIStyleState* FromStyleDuringLoad(GUIStyle* style, intptr_t source);
    static GUIStyleState* FromStyle(GUIStyle* style, intptr_t source);
    void set_textColor(Color color);
};

class GUIStyle : public trx::Object
{
public:
    intptr_t nativeHandle = 0;
    GUIStyleState* m_Normal = nullptr;
    GUIStyleState* m_Hover = nullptr;
    GUIStyleState* m_Active = nullptr;
    GUIStyleState* m_Focused = nullptr;
    GUIStyleState* m_OnNormal = nullptr;
    GUIStyleState* m_OnHover = nullptr;
    GUIStyleState* m_OnActive = nullptr;
    GUIStyleState* m_OnFocused = nullptr;
    RectOffset* m_Border = nullptr;
    RectOffset* m_Padding = nullptr;
    RectOffset* m_Margin = nullptr;
    RectOffset* m_Overflow = nullptr;
    trx::Object* m_FontCache = nullptr;

    void Construct();
    void Finalize();
    // Run by the engine after it filled the style from stored data.
    void InternalOnAfterDeserialize();
    intptr_t GetStyleStatePtr(int32_t index);
    intptr_t GetRectOffsetPtr(int32_t index);

    inline static GUIStyle* s_None = nullptr;
    inline static bool showKeyboardFocus = true;
    static GUIStyle* get_none();
    // A new style with a copy of every field of the other's record.
    void ConstructCopy(GUIStyle* other);
    GUIStyleState* get_normal();
    GUIStyleState* get_hover();
    GUIStyleState* get_active();
    GUIStyleState* get_focused();
    GUIStyleState* get_onNormal();
    GUIStyleState* get_onHover();
    GUIStyleState* get_onActive();
    GUIStyleState* get_onFocused();
    // Setting a state or an offset copies the value into this style's
    // record; the wrappers this style handed out keep pointing into it.
    void set_normal(GUIStyleState* value) { AssignState(0, value); }
    void set_hover(GUIStyleState* value) { AssignState(1, value); }
    void set_active(GUIStyleState* value) { AssignState(2, value); }
    void set_focused(GUIStyleState* value) { AssignState(3, value); }
    void set_onNormal(GUIStyleState* value) { AssignState(4, value); }
    void set_onHover(GUIStyleState* value) { AssignState(5, value); }
    void set_onActive(GUIStyleState* value) { AssignState(6, value); }
    void set_onFocused(GUIStyleState* value) { AssignState(7, value); }
    RectOffset* get_border();
    RectOffset* get_padding();
    RectOffset* get_margin();
    RectOffset* get_overflow();
    void set_border(RectOffset* value) { AssignOffset(0, value); }
    void set_margin(RectOffset* value) { AssignOffset(1, value); }
    void set_padding(RectOffset* value) { AssignOffset(2, value); }
    void set_overflow(RectOffset* value) { AssignOffset(3, value); }
    int32_t get_alignment();
    void set_alignment(int32_t value);
    int32_t get_clipping();
    void set_clipping(int32_t value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    Vector2 get_Internal_clipOffset();
    void set_Internal_clipOffset(Vector2 value);
    trx::Object* get_font();
    void set_font(trx::Object* font);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);
    int32_t GetNumCharactersThatFitWithinWidth(trx::String* text, float width);
    trx::String* get_name();
    void set_name(trx::String* name);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    int32_t get_imagePosition();
    void set_imagePosition(int32_t value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    bool get_richText();
    void set_richText(bool value);
    // The native line height, rounded half to even.
    float get_lineHeight();
    bool get_heightDependsOnWidth();
    Vector2 CalcScreenSize(Vector2 contentSize);
    Vector2 CalcSize(GUIContent* content);
    // The empty content, a text, an image or a content with the four state
    // flags.
    void DrawFlags(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawText(Rect position, trx::String* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawImage(Rect position, trx::Object* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawContent(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void DrawOn(Rect position, GUIContent* content, int32_t controlID, bool on);
    // Only while repainting; the cursor blinks with the skin's flash speed.
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter);
    void DrawWithTextSelectionAs(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                 int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
    static void Internal_DrawPrefixLabel(intptr_t target, Rect position, GUIContent* content, int32_t controlID, bool on);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    void SetMouseTooltip(trx::String* tooltip, Rect screenRect);
    // The active skin's style of that name, or the error style.
    static GUIStyle* FromName(trx::String* name);
    trx::String* ToString();

private:
    GUIStyleState*& StateCache(int32_t index);
    GUIStyleState* State(int32_t index);
    void AssignState(int32_t index, GUIStyleState* value);
    RectOffset* Offset(RectOffset*& cache, int32_t index);
    void AssignOffset(int32_t index, RectOffset* value);
};

class ISerializationCallbackReceiver : public trx::InterfaceBase
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

// A style's line height: whole pixels, exact halves to the even neighbour.
float RoundLineHeight(float nativeHeight);
// The text cursor's colour that long after its flashing started: shown in
// the first half of every period of the flash speed, clear in the second;
// a speed of 0 never blinks.
Color CursorFlashColor(Color shown, float speed, float sinceFlashStart);

void RegisterValueHolderApi();
} // namespace NorvaEngine
