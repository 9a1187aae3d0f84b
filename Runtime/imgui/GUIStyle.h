#pragma once
// The native record of an immediate-mode GUI style: a name, eight visual
// states, four rectangle offsets, a font with text settings, fixed sizes and
// stretch flags. Members are kept in stored order; the clip offset is not
// stored. References (state backgrounds, the font) are held as instance IDs.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/UTF16String.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

struct GUIState;
struct GUIContent;
namespace TextRendering
{
class TextMeshGenerator;
}

struct GUIStyleTextureReference
{
    InstanceID instanceID = kInstanceIDNone;
};

struct GUIStyleFontReference
{
    InstanceID instanceID = kInstanceIDNone;
};

// Stored as the engine's references ({m_FileID, m_PathID} in files) under
// the type names of the classes they name.
template<class Reference>
struct GUIStyleReferenceTraits
{
    typedef Object object_type;
    static constexpr TransferShape kShape = TransferShape::kReference;
    static InstanceID GetInstanceID(const Reference& r) { return r.instanceID; }
    static void SetInstanceIDForRead(Reference& r, InstanceID id, bool) { r.instanceID = id; }
    static void SetInstanceIDForRemap(Reference& r, InstanceID id) { r.instanceID = id; }
};

template<>
struct SerializeTraits<GUIStyleTextureReference> : GUIStyleReferenceTraits<GUIStyleTextureReference>
{
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
};

template<>
struct SerializeTraits<GUIStyleFontReference> : GUIStyleReferenceTraits<GUIStyleFontReference>
{
    static const char* GetTypeString() { return "PPtr<Font>"; }
};

// In JSON a style's references are objects {"instanceID": int}. Stored
// files read or written as JSON (content descriptions, dumps) name the object
// by file and path instead, as every other reference of such a file does: an
// instance ID means nothing outside the running process.
template<class Reference>
struct GUIStyleJsonReferenceTraits
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    template<class TransferFunction>
    static void Transfer(Reference& r, TransferFunction& transfer)
    {
        if (!transfer.HasOption(kSerializeGameRelease))
        {
            transfer.Transfer(r.instanceID, "instanceID");
            return;
        }
        SerializedObjectReference reference = {0, 0};
        if constexpr (TransferFunction::kIsWriting)
            InstanceIDToSerializedReference(r.instanceID, reference);
        transfer.Transfer(reference.fileID, "m_FileID");
        transfer.Transfer(reference.pathID, "m_PathID");
        if constexpr (TransferFunction::kIsReading)
            SerializedReferenceToInstanceID(reference, r.instanceID);
    }
};

template<>
struct JsonSerializeTraits<GUIStyleTextureReference> : GUIStyleJsonReferenceTraits<GUIStyleTextureReference>
{
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
};

template<>
struct JsonSerializeTraits<GUIStyleFontReference> : GUIStyleJsonReferenceTraits<GUIStyleFontReference>
{
    static const char* GetTypeString() { return "PPtr<Font>"; }
};

// A float colour whose channels carry meta flag 1 in the type tree.
struct GUIStyleColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", kMetaReferenceMember);
        transfer.Transfer(g, "g", kMetaReferenceMember);
        transfer.Transfer(b, "b", kMetaReferenceMember);
        transfer.Transfer(a, "a", kMetaReferenceMember);
    }
};

struct GUIStyleState
{
    GUIStyleTextureReference m_Background;
    GUIStyleColor m_TextColor;

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor", kMetaAABBVector);
    }
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;
    static constexpr int kOffsetCount = 4;

    std::string m_Name;
    // normal, hover, active, focused, on-normal, on-hover, on-active, on-focused
    GUIStyleState m_States[kStateCount];
    // border, margin, padding, overflow
    RectOffset m_Offsets[kOffsetCount];
    GUIStyleFontReference m_Font;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    static constexpr int kImageLeft = 0;
    static constexpr int kImageAbove = 1;
    static constexpr int kImageOnly = 2;
    static constexpr int kTextOnly = 3;

    const RectOffset& GetBorder() const { return m_Offsets[0]; }
    const RectOffset& GetPadding() const { return m_Offsets[2]; }
    const RectOffset& GetOverflow() const { return m_Offsets[3]; }
    // The position less the padding.
    Rectf GetContentRect(const Rectf& position) const;
    // The state drawn for the flags: see the selection rules in the source.
    const GUIStyleState& SelectState(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // The cached layout of the content's text for a rectangle; null without
    // text, for image-only styles or without a font.
    TextRendering::TextMeshGenerator* GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content, const ColorRGBAf& color) const;

    // False when the control lies wholly above or below the visible
    // rectangle and nothing was drawn.
    bool Draw(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const Rectf& snapped, const GUIStyleState& drawn) const;
    void DrawStateContent(GUIState& state, const Rectf& snapped, const GUIContent& content, const GUIStyleState& drawn) const;
    // The content rectangle moved by the content and the clip offsets.
    Rectf ShiftedContentRect(const Rectf& contentRect) const;
    // Background, then (with keyboard focus) the composition underline and
    // the selection or cursor, then the content.
    void DrawWithTextSelection(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on,
                               bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    // The underline strips of a composition from first to last, one a line.
    std::vector<Rectf> GetCompositionUnderline(GUIState& state, const Rectf& position, const GUIContent& content, int32_t first,
                                               int32_t last) const;
    bool DrawWithControlID(GUIState& state, const Rectf& position, const GUIContent& content, int32_t controlID, bool on) const;
    void DrawCursor(GUIState& state, const Rectf& position, const GUIContent& content, int32_t index, const ColorRGBAf& cursorColor) const;
    // The rectangles of the cursor (first == last) or of the selection.
    std::vector<Rectf> GetSelectionRects(GUIState& state, const Rectf& position, const GUIContent& content, int32_t first, int32_t last) const;

    Vector2f CalcSize(const GUIState& state, const GUIContent& content) const;
    Vector2f CalcSizeWithConstraints(const GUIState& state, const GUIContent& content, Vector2f maximum) const;
    float CalcHeight(const GUIState& state, const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const;
    float GetLineHeight() const;
    TextRendering::TextMeshGenerator* GetCursorGenerator(const GUIState& state, const Rectf& contentRect, const GUIContent& content) const;
    Vector2f GetCursorPixelPosition(const GUIState& state, const Rectf& position, const GUIContent& content, int32_t index) const;
    int32_t GetCursorStringIndex(const GUIState& state, const Rectf& position, const GUIContent& content, Vector2f point) const;
    int32_t GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsetNames[kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        for (int i = 0; i < kStateCount; ++i)
            transfer.Transfer(m_States[i], kStateNames[i]);
        for (int i = 0; i < kOffsetCount; ++i)
            transfer.Transfer(m_Offsets[i], kOffsetNames[i]);
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset", kMetaAABBVector);
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

// Places a content's image (size image) and text (size text) in the content
// rectangle r for the image position, the text anchor and the offset; a part
// without width is not drawn.
void PlaceGUIContent(const Rectf& r, Vector2f image, Vector2f text, int imagePosition, int anchor, Vector2f offset, Rectf& imageRect,
                     Rectf& textRect);
