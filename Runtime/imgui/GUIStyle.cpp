/*
 * Draws GUI controls from a style and measures them with the same rules. A draw picks one of eight
 * style states, paints its background, then fits image and text into the padded rectangle, while
 * the GUIState supplies tint, enabled flag, focus and visible rectangle. Text goes through a
 * generator fetched from the text module, which also answers size and cursor questions; without a
 * generator the text takes no space. Drawing relies on a clip that stays in force between calls,
 * so DrawBackground sets it first and a step that narrows it puts the visible rectangle back.
 */
#include "Runtime/imgui/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/ITextRendering.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/textures/Texture.h"

namespace
{
constexpr float kTabSize = 16.0f;
constexpr int kAlignmentFromAnchor = 3;
constexpr int kMaxFontSize = 500;

// Null stands for no texture, and callers skip the drawing or count a zero size.
Texture* ResolveTexture(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    PPtr<Texture> texture(id);
    return texture;
}

// Looks the texture up instead of testing the ID alone, so an ID that yields no texture counts as
// no background.
bool HasBackground(const GUIStyleState& state)
{
    return ResolveTexture(state.m_Background.instanceID) != nullptr;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBAf ToColor(const GUIStyleColor& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}

Vector2f ImageSize(const GUIContent& content)
{
    Texture* image = ResolveTexture(content.image);
    return image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f();
}

// Halves go towards positive infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3. Positions therefore round alike when they cross zero.
float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
}

// Rectangles that merely touch count as disjoint. On false, out keeps its previous value, so
// callers must test the result first.
bool Intersect(const Rectf& a, const Rectf& b, Rectf& out)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0)
        return false;
    out = Rectf(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// The clip stays until the next call, so whoever narrows it has to restore it for what is drawn
// afterwards.
void SetClip(const Rectf& r)
{
    SetGUIClipTextureMatrix(r.x, r.y, r.width, r.height);
}
} // namespace

// Works in three steps: shrink the image to the space beside or above the text, place the combined
// block by anchor, then split the block into the two rectangles. Text is not resized here, so it
// can reach outside r.
void PlaceGUIContent(const Rectf& r, Vector2f image, Vector2f text, int imagePosition, int anchor, Vector2f offset, Rectf& imageRect,
                     Rectf& textRect)
{
    Vector2f total;
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft:
        // The size test keeps the divisions below away from zero; a missing image arrives here as
        // 0 by 0.
        if (image.x > 0.0f && image.y > 0.0f)
        {
            // The text gets its width first and the image shrinks to the rest, without being
            // enlarged. In a 100 by 20 rectangle with text 40 wide, a 40 by 40 image gets
            // min(20/40, 60/40) = 0.5 and becomes 20 by 20. Text wider than the rectangle makes
            // the quotient negative, which the clamp turns into 0.
            const float s = std::clamp(std::min(r.height / image.y, (r.width - text.x) / image.x), 0.0f, 1.0f);
            image = Vector2f(RoundHalfUp(image.x * s), RoundHalfUp(image.y * s));
        }
        total = Vector2f(image.x + text.x, std::max(image.y, text.y));
        break;
    case GUIStyle::kImageAbove:
        if (image.x > 0.0f && image.y > 0.0f)
        {
            // The same fit turned upright: the text's height is set aside first, and the image
            // shares what is left.
            const float s = std::clamp(std::min(r.width / image.x, (r.height - text.y) / image.y), 0.0f, 1.0f);
            image = Vector2f(RoundHalfUp(image.x * s), RoundHalfUp(image.y * s));
        }
        total = Vector2f(std::max(image.x, text.x), image.y + text.y);
        break;
    case GUIStyle::kImageOnly:
        if (image.x > 0.0f && image.y > 0.0f)
        {
            const float s = std::min(std::min(r.width / image.x, r.height / image.y), 1.0f);
            image = Vector2f(RoundHalfUp(image.x * s), RoundHalfUp(image.y * s));
        }
        total = image;
        break;
    default:
        // With text alone the image has no part in the block, whatever size was passed.
        total = text;
        break;
    }
    float hf = 0.0f, vf = 0.0f;
    // Anchors count row by row through a 3 by 3 grid, so column and row become fractions of the
    // free space. Anchor 5 has column 2 and row 1, giving hf 1 and vf 0.5: right edge, middle
    // height. Values outside 0 to 8 keep both at 0, the upper left.
    if (anchor >= 0 && anchor <= 8)
    {
        hf = float(anchor % 3) * 0.5f;
        vf = float(anchor / 3) * 0.5f;
    }
    // When the block is larger than r the free space is negative, so a centred block sticks out
    // equally on both sides before rounding: width 100 and total 120 shift it by -10.
    const float x = RoundHalfUp(offset.x + r.x + hf * (r.width - total.x));
    const float y = RoundHalfUp(offset.y + r.y + vf * (r.height - total.y));
    // The part an image position doesn't use stays empty, and DrawStateContent takes a width of 0
    // as nothing to draw.
    imageRect = Rectf();
    textRect = Rectf();
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft:
        imageRect = Rectf(x, y + (total.y - image.y) / 2.0f, image.x, image.y);
        // Text starts one pixel after the image, but directly at x when the image is absent or was
        // scaled to nothing.
        textRect = Rectf(image.x > 0.0f ? x + image.x + 1.0f : x, y + (total.y - text.y) / 2.0f, text.x, text.y);
        break;
    case GUIStyle::kImageAbove:
        imageRect = Rectf(RoundHalfUp(x + (total.x - image.x) / 2.0f), y, image.x, image.y);
        textRect = Rectf(RoundHalfUp(x + (total.x - text.x) / 2.0f), y + image.y, text.x, text.y);
        break;
    case GUIStyle::kImageOnly:
        imageRect = Rectf(RoundHalfUp(x + (total.x - image.x) / 2.0f), y, image.x, image.y);
        break;
    default:
        textRect = Rectf(x, y, text.x, text.y);
        break;
    }
}

// Takes the padding off each side: width 100 with left 4 and right 6 starts 4 further in and
// leaves 90. Nothing is clamped, so padding wider than the control gives a negative size.
Rectf GUIStyle::GetContentRect(const Rectf& p) const
{
    const RectOffset& padding = GetPadding();
    return Rectf(p.x + float(padding.m_Left), p.y + float(padding.m_Top), p.width - float(padding.m_Left + padding.m_Right),
                 p.height - float(padding.m_Top + padding.m_Bottom));
}

// Later tests override earlier ones, so active beats focused and focused beats hover. A state
// competes only when it has a background, which lets a style leave states undefined.
const GUIStyleState& GUIStyle::SelectState(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const bool hover = isHover && (state.keyboardState == nullptr || state.keyboardState->hoverAllowed);
    // States 0 to 3 are normal, hover, active and focused; 4 to 7 repeat that order for a control
    // that is on.
    const int base = on ? 4 : 0;
    const GUIStyleState& hoverState = m_States[base + 1];
    const GUIStyleState& activeState = m_States[base + 2];
    const GUIStyleState& focusedState = m_States[base + 3];
    const GUIStyleState* pick = nullptr;
    if (hover && HasBackground(hoverState))
        pick = &hoverState;
    if (hasKeyboardFocus)
    {
        // A focused control without a focused background borrows the hover look, even when the
        // mouse is elsewhere.
        if (HasBackground(focusedState))
            pick = &focusedState;
        else if (HasBackground(hoverState))
            pick = &hoverState;
    }
    // Pressing shows only while the mouse is still over the control, and hoverAllowed being off
    // suppresses it too.
    if (hover && isActive && HasBackground(activeState))
        pick = &activeState;
    const bool enabled = state.enabled != 0;
    const GUIStyleState* chosen;
    if (!on)
        chosen = enabled && pick != nullptr ? pick : &m_States[0];
    else
        chosen = enabled && pick != nullptr && HasBackground(*pick) ? pick : &m_States[4];
    // The fallback replaces the whole state, so the text colour then also comes from the normal
    // state.
    return HasBackground(*chosen) ? *chosen : m_States[0];
}

// Null is an ordinary result, for image-only styles, empty text, a missing font or a missing text
// module. Callers treat it as text of zero size.
TextRendering::TextMeshGenerator* GUIStyle::GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                                         const ColorRGBAf& color) const
{
    if (m_ImagePosition == kImageOnly || content.text.GetLength() == 0)
        return nullptr;
    TextRendering::Font* font = GetGUIStyleFont(*this);
    if (font == nullptr)
        return nullptr;
    // A width of 0 is what a style without word wrap passes, so it stands for unwrapped text.
    float wrapWidth = 0.0f;
    if (m_WordWrap)
    {
        wrapWidth = rect.width;
        const Vector2f image = ImageSize(content);
        if (m_ImagePosition == kImageLeft && image.x > 0.0f && image.y > 0.0f)
        {
            // Takes the image's scaled width off the wrap width. In a 200 by 50 rectangle a 100 by
            // 100 image scales by 0.5, leaving 150 for the text.
            const float s = std::clamp(std::min(rect.height / image.y, rect.width / image.x), 0.0f, 1.0f);
            wrapWidth -= RoundHalfUp(image.x * s);
        }
    }
    // Through the text module's interface: without the module there is no text.
    TextRendering::ITextRendering* module = GetITextRendering();
    if (module == nullptr)
        return nullptr;
    return module->GetGenerator(content.text, font, m_Alignment, kAlignmentFromAnchor, m_RichText, true, ColorRGBA32::FromColorRGBAf(color),
                                m_FontSize, wrapWidth, kTabSize, 1.0f, state.pixelsPerPoint, m_FontStyle);
}

// Returns false when the control lies above or below the visible rectangle and nothing was drawn.
// A nonzero fixed size replaces that of the position.
bool GUIStyle::Draw(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    Rectf r = position;
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    // Rounds both edges and derives the size from them, so neighbours sharing an edge meet without
    // gap or overlap. With x 0.4 and width 10.3 the edges are 0 and 11, so the width becomes 11.
    const float x = RoundHalfUp(r.x), y = RoundHalfUp(r.y);
    r = Rectf(x, y, RoundHalfUp(r.x + r.width) - x, RoundHalfUp(r.y + r.height) - y);
    const Rectf& visible = state.clipState.GetVisibleRect();
    // Only the vertical extent is tested, and a control just touching the edge still counts as
    // visible.
    if (r.y + r.height < visible.y || r.y > visible.y + visible.height)
        return false;
    const GUIStyleState& drawn = SelectState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, drawn);
    DrawStateContent(state, r, content, drawn);
    return true;
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& r, const GUIStyleState& drawn) const
{
    // Has to come before the early return: DrawStateContent expects the visible clip to be in
    // force even when there is no background.
    SetClip(state.clipState.GetVisibleRect());
    Texture* background = ResolveTexture(drawn.m_Background.instanceID);
    if (background == nullptr)
        return;
    ColorRGBAf color = Multiply(state.color, state.backgroundColor);
    if (state.enabled == 0)
        color.a *= 0.5f;
    // Overflow enlarges the painted area only; layout and content keep using r. Left 2 and right 3
    // move x by -2 and widen the rectangle by 5.
    const RectOffset& overflow = GetOverflow();
    const Rectf grown(r.x - float(overflow.m_Left), r.y - float(overflow.m_Top), r.width + float(overflow.m_Left + overflow.m_Right),
                      r.height + float(overflow.m_Top + overflow.m_Bottom));
    const RectOffset& border = GetBorder();
    DrawGUITextureClipped(grown, background, color, border.m_Left, border.m_Right, border.m_Top, border.m_Bottom);
}

void GUIStyle::DrawStateContent(GUIState& state, const Rectf& r, const GUIContent& content, const GUIStyleState& drawn) const
{
    const Rectf& visible = state.clipState.GetVisibleRect();
    ColorRGBAf base = Multiply(state.color, state.contentColor);
    // Computed before base is dimmed, so a disabled control halves the alpha of text and image
    // once each.
    ColorRGBAf textColor = Multiply(ToColor(drawn.m_TextColor), base);
    if (state.enabled == 0)
    {
        base.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    const Rectf contentRect = GetContentRect(r);
    TextRendering::TextMeshGenerator* generator = GetGenerator(state, contentRect, content, textColor);
    const Vector2f textSize = generator != nullptr ? Vector2f(generator->GetBounds().width, generator->GetBounds().height) : Vector2f();
    const Vector2f imageSize = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f();
    Rectf imageRect, textRect;
    PlaceGUIContent(contentRect, imageSize, textSize, m_ImagePosition, m_Alignment, m_ContentOffset, imageRect, textRect);
    bool clipped = false;
    // Narrows the clip only when text or image is larger than the content rectangle. The unscaled
    // image size is compared, so a large texture triggers it even if its placed rectangle fits.
    if (m_TextClipping == 1 && (std::max(textSize.x, imageSize.x) > contentRect.width || std::max(textSize.y, imageSize.y) > contentRect.height))
    {
        Rectf cut;
        // Leaving here is fine for the clip, since it hasn't been narrowed yet.
        if (!Intersect(ShiftedContentRect(contentRect), visible, cut))
            return;
        SetClip(cut);
        clipped = true;
    }
    if (generator != nullptr && textRect.width > 0.0f)
        DrawGUITextClipped(*this, textRect, *generator);
    if (imageRect.width > 0.0f)
        if (Texture* image = ResolveTexture(content.image))
            DrawGUITextureClipped(imageRect, image, base, 0, 0, 0, 0);
    if (clipped)
        SetClip(visible);
}

// The window clipped content shows through. It moves with the content offset and the clip offset,
// but keeps the size of the content rectangle.
Rectf GUIStyle::ShiftedContentRect(const Rectf& contentRect) const
{
    return Rectf(contentRect.x + m_ContentOffset.x + m_ClipOffset.x, contentRect.y + m_ContentOffset.y + m_ClipOffset.y, contentRect.width,
                 contentRect.height);
}

// Paints background, then selection or cursor, then content, so the text stays readable on top of
// the marks. The marks need keyboard focus, an enabled GUI and a graphics device; the other two
// layers don't depend on focus.
void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive,
                                     bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first, int32_t last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const Rectf r(RoundHalfUp(position.x), RoundHalfUp(position.y), RoundHalfUp(m_FixedWidth != 0.0f ? m_FixedWidth : position.width),
                  RoundHalfUp(m_FixedHeight != 0.0f ? m_FixedHeight : position.height));
    const GUIStyleState& drawn = SelectState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, drawn);
    if (hasKeyboardFocus && state.enabled != 0 && IsGfxDeviceCreated())
    {
        const Rectf& visible = state.clipState.GetVisibleRect();
        // Starts as the visible rectangle, which is what unclipped styles use, because the test
        // below then skips Intersect.
        Rectf cut = visible;
        // Clipped like the text itself; marks wholly outside draw nothing.
        if (m_TextClipping != 1 || Intersect(ShiftedContentRect(GetContentRect(r)), visible, cut))
        {
            SetClip(cut);
            Texture* white = GetBuiltinWhiteTexture();
            if (drawSelectionAsComposition)
            {
                ColorRGBAf underline = Multiply(Multiply(ToColor(drawn.m_TextColor), state.color), state.contentColor);
                for (const Rectf& line : GetCompositionUnderline(state, r, content, first, last))
                    DrawGUITextureClipped(line, white, underline, 0, 0, 0, 0);
                // Collapses the range so that a composition shows its underline plus a cursor at
                // its end instead of a selection block.
                first = last;
            }
            const ColorRGBAf& mark = first == last ? cursorColor : selectionColor;
            for (const Rectf& rect : GetSelectionRects(state, r, content, first, last))
                DrawGUITextureClipped(rect, white, Multiply(mark, state.color), 0, 0, 0, 0);
            // DrawStateContent, called next, draws under the clip it finds, so the narrowed one
            // must not remain.
            SetClip(visible);
        }
    }
    DrawStateContent(state, r, content, drawn);
}

std::vector<Rectf> GUIStyle::GetCompositionUnderline(GUIState& state, const Rectf& position, const GUIContent& content, int32_t first,
                                                     int32_t last) const
{
    std::vector<Rectf> lines;
    if (state.enabled == 0)
        return lines;
    const float lineHeight = GetLineHeight();
    // The line sits near the bottom of the text line and is at least one pixel thick. A line
    // height of 20 gives thickness 1 at offset 18; a height of 100 gives 3 at offset 92.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float offset = 0.95f * lineHeight - thickness;
    const Rectf contentRect = GetContentRect(position);
    const float right = contentRect.x + contentRect.width;
    // min and max accept a range given backwards. The cursor position includes the clip offset,
    // which is taken off again here.
    const Vector2f p1 = GetCursorPixelPosition(state, position, content, std::min(first, last)) - m_ClipOffset;
    const Vector2f p2 = GetCursorPixelPosition(state, position, content, std::max(first, last)) - m_ClipOffset;
    const float step = std::ceil(lineHeight);
    float x = p1.x, y = p1.y;
    // Bounded by the lines between the two ends; a font without height
    // cannot step down and underlines nothing but the last line.
    while (step > 0.0f && y < p2.y - 0.01f)
    {
        // Lines before the last run to the right content edge, and those after the first start at
        // the left one. With a step of 16, ends at y 10 and 42 give full lines at 10 and 26, then
        // the last one at 42.
        lines.push_back(Rectf(x, y + offset, right - x + 1.0f, thickness));
        y += step;
        x = contentRect.x;
    }
    lines.push_back(Rectf(x, y + offset, p2.x - x + 1.0f, thickness));
    return lines;
}

bool GUIStyle::DrawWithControlID(GUIState& state, const Rectf& position, const GUIContent& content, int32_t controlID, bool on) const
{
    // Without an event the mouse is put far away, so no ordinary rectangle contains it.
    const Vector2f mouse = state.currentEvent != nullptr ? state.currentEvent->position : Vector2f(-1e9f, -1e9f);
    const bool mouseOver = mouse.x >= position.x && mouse.x < position.x + position.width && mouse.y >= position.y &&
                           mouse.y < position.y + position.height;
    const int32_t hot = state.keyboardState != nullptr ? state.keyboardState->hotControl : 0;
    bool hover = false;
    if (mouseOver && state.clipState.IsMouseInside())
    {
        // Set even when another control is hot, because the mouse is over this one all the same.
        // Hover is stricter: a control being dragged keeps its neighbours from lighting up.
        state.mouseUsed = 1;
        hover = controlID == hot || hot == 0;
    }
    const bool enabled = state.enabled != 0;
    const bool active = controlID == hot && mouseOver && enabled;
    const bool focus = controlID == state.keyboardControl && enabled && state.keyboardFocusAllowed != 0;
    const bool drawn = Draw(state, position, content, hover, active, on, focus);
    if (content.tooltip.GetLength() > 0)
    {
        const std::u16string tip(reinterpret_cast<const char16_t*>(content.tooltip.GetText()), size_t(content.tooltip.GetLength()));
        // The hot control keeps its tooltip even when the mouse has moved off it. Tooltips are
        // recorded whether or not Draw found the control visible.
        if (controlID == hot || hover)
            state.SetMouseTooltip(tip);
        if (focus)
            state.SetKeyboardTooltip(tip);
    }
    return drawn;
}

// Gives one thin rectangle for a cursor, one block for a selection within a line, and up to three
// for one across lines. A disabled GUI gives none.
std::vector<Rectf> GUIStyle::GetSelectionRects(GUIState& state, const Rectf& position, const GUIContent& content, int32_t first,
                                               int32_t last) const
{
    std::vector<Rectf> rects;
    if (state.enabled == 0)
        return rects;
    const float lineHeight = GetLineHeight();
    const Rectf contentRect = GetContentRect(position);
    const Vector2f clip = m_ClipOffset;
    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(state, position, content, first) - clip;
        // A cursor behind the last character at the right edge moves one pixel left, so that its
        // one-pixel width stays inside the content.
        if (first >= content.text.GetLength() && p.x >= contentRect.x + contentRect.width)
            p.x -= 1.0f;
        rects.push_back(Rectf(p.x, p.y, 1.0f, lineHeight));
        return rects;
    }
    const Vector2f p1 = GetCursorPixelPosition(state, position, content, std::min(first, last)) - clip;
    const Vector2f p2 = GetCursorPixelPosition(state, position, content, std::max(first, last)) - clip;
    // The tolerance lets two positions on the same line compare equal despite float rounding.
    if (std::fabs(p1.y - p2.y) < 0.01f)
    {
        rects.push_back(Rectf(p1.x, p1.y, p2.x - p1.x + 1.0f, lineHeight));
        return rects;
    }
    const float right = contentRect.x + contentRect.width;
    rects.push_back(Rectf(p1.x, p1.y, right - p1.x, lineHeight));
    // Covers the full lines between the two ends. With line height 16 and ends at y 10 and 58 it
    // starts at 26 and is 32 high, two lines; for adjacent lines the height is 0.
    rects.push_back(Rectf(contentRect.x, p1.y + lineHeight, contentRect.width, p2.y - p1.y - lineHeight));
    // A selection ending right at the start of a line has nothing to mark there.
    if (p2.x != contentRect.x)
        rects.push_back(Rectf(contentRect.x, p2.y, p2.x - contentRect.x + 1.0f, lineHeight));
    return rects;
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& position, const GUIContent& content, int32_t index, const ColorRGBAf& cursorColor) const
{
    if (state.enabled == 0 || !IsGfxDeviceCreated())
        return;
    const Vector2f p = GetCursorPixelPosition(state, position, content, index) - m_ClipOffset;
    Texture* white = GetBuiltinWhiteTexture();
    DrawGUITextureClipped(Rectf(p.x, p.y, 1.0f, GetLineHeight()), white, Multiply(cursorColor, state.color), 0, 0, 0, 0);
}

float GUIStyle::GetLineHeight() const
{
    const TextRendering::Font* font = GetGUIStyleFont(*this);
    if (font == nullptr)
        return 0.0f;
    // Scales the font's spacing to the style's size: spacing 18 at font size 16 becomes 36 at size
    // 32. A style size of 0 means the font's own, a font size of 0 would divide by zero, and sizes
    // above 500 count as 500.
    if (m_FontSize != 0 && font->GetFontSize() != 0)
        return font->GetLineSpacing() * float(std::min(m_FontSize, kMaxFontSize)) / float(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f GUIStyle::CalcSize(const GUIState& state, const GUIContent& content) const
{
    // A zero maximum means no limit, so the image counts at full size.
    return CalcSizeWithConstraints(state, content, Vector2f());
}

Vector2f GUIStyle::CalcSizeWithConstraints(const GUIState& state, const GUIContent& content, Vector2f maximum) const
{
    // With both sides fixed the content can't matter, so the text isn't measured.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text;
    if (m_ImagePosition != kImageOnly && content.text.GetLength() > 0)
    {
        // The empty rectangle gives a wrap width of 0, so the text is measured unwrapped even if
        // the style wraps.
        if (TextRendering::TextMeshGenerator* generator = GetGenerator(state, Rectf(), content, ColorRGBAf(1, 1, 1, 1)))
            text = Vector2f(generator->GetBounds().width, generator->GetBounds().height);
    }
    Vector2f image = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f();
    Vector2f result;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        if (maximum.y > 0.0f && image.y > 0.0f && maximum.y < image.y)
        {
            // Keeps the image's proportions under both limits. A 100 by 40 image with maximum 40
            // by 20 takes the smaller of 0.5 and 0.4 and becomes 40 by 16.
            float ratio = maximum.y / image.y;
            if (maximum.x > 0.0f && image.x > 0.0f)
                ratio = std::min(ratio, maximum.x / image.x);
            image = Vector2f(image.x * ratio, image.y * ratio);
        }
        result = Vector2f(text.x + image.x, std::max(text.y, image.y));
        break;
    case kImageAbove:
        if (maximum.y > 0.0f && image.y > 0.0f && maximum.y < text.y + image.y)
        {
            // The text keeps its height and the image gets the rest: maximum 50 with text 20 and
            // an image 60 high gives 30/60 = 0.5. Text taller than the maximum leaves the image 0.
            const float ratio = std::max(0.0f, maximum.y - text.y) / image.y;
            image = Vector2f(image.x * ratio, image.y * ratio);
        }
        result = Vector2f(std::max(text.x, image.x), text.y + image.y);
        break;
    case kImageOnly:
        result = image;
        break;
    default:
        result = text;
        break;
    }
    // Empty content still takes one line, so an empty text field, for instance, doesn't collapse
    // to its padding.
    if (image.x == 0.0f && image.y == 0.0f && text.x == 0.0f && text.y == 0.0f && m_ImagePosition != kImageOnly)
        result.y = GetLineHeight();
    const RectOffset& padding = GetPadding();
    result.x += float(padding.m_Left + padding.m_Right);
    result.y += float(padding.m_Top + padding.m_Bottom);
    // Fixed sizes are applied after the padding because they describe the whole control, padding
    // included.
    if (m_FixedWidth != 0.0f)
        result.x = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        result.y = m_FixedHeight;
    return result;
}

// Here the text wraps at the given width less any scaled image beside it. The width is passed on
// as it is, without the horizontal padding being removed.
float GUIStyle::CalcHeight(const GUIState& state, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float text = 0.0f;
    if (TextRendering::TextMeshGenerator* generator = GetGenerator(state, Rectf(0.0f, 0.0f, width, 1000.0f), content, ColorRGBAf(1, 1, 1, 1)))
        text = generator->GetBounds().height;
    const float image = ImageSize(content).y;
    float height;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        height = std::max(text, image);
        break;
    case kImageAbove:
        height = text + image;
        break;
    case kImageOnly:
        height = image;
        break;
    default:
        height = text;
        break;
    }
    return height + float(GetPadding().m_Top + GetPadding().m_Bottom);
}

void GUIStyle::CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    float width = 0.0f;
    if (m_ImagePosition != kImageOnly && content.text.GetLength() > 0)
    {
        // Measured without wrapping.
        GUIStyle unwrapped = *this;
        unwrapped.m_WordWrap = false;
        if (TextRendering::TextMeshGenerator* generator = unwrapped.GetGenerator(state, Rectf(), content, ColorRGBAf(1, 1, 1, 1)))
            width = generator->GetBounds().width;
    }
    maxWidth = width;
    // Wrapping text may be squeezed to 32 but isn't widened to it: text 200 wide gives a minimum
    // of 32, text 20 wide gives 20.
    minWidth = m_WordWrap ? std::min(width, 32.0f) : width;
    const float image = m_ImagePosition != kTextOnly ? ImageSize(content).x : 0.0f;
    if (image > 0.0f)
    {
        if (m_ImagePosition == kImageOnly)
            minWidth = maxWidth = image;
        else if (m_ImagePosition == kImageAbove)
        {
            // Stacked parts share their width, so the wider one decides; side by side, in the
            // branch below, the widths add up.
            minWidth = std::max(minWidth, image);
            maxWidth = std::max(maxWidth, image);
        }
        else
        {
            minWidth += image;
            maxWidth += image;
        }
    }
    const float padding = float(GetPadding().m_Left + GetPadding().m_Right);
    minWidth += padding;
    maxWidth += padding;
}

// Drawing and measuring the cursor share one cached generator: the one of
// the normal state's text colour.
TextRendering::TextMeshGenerator* GUIStyle::GetCursorGenerator(const GUIState& state, const Rectf& contentRect, const GUIContent& content) const
{
    ColorRGBAf color = Multiply(Multiply(ToColor(m_States[0].m_TextColor), state.color), state.contentColor);
    if (state.enabled == 0)
        color.a *= 0.5f;
    return GetGenerator(state, contentRect, content, color);
}

// The result includes the content offset and the clip offset; callers that draw at it subtract the
// clip offset again. Without a generator, as for empty text, the cursor goes to the content's top
// left corner.
Vector2f GUIStyle::GetCursorPixelPosition(const GUIState& state, const Rectf& position, const GUIContent& content, int32_t index) const
{
    const Rectf contentRect = GetContentRect(position);
    TextRendering::TextMeshGenerator* generator = GetCursorGenerator(state, contentRect, content);
    if (generator == nullptr)
        return Vector2f(contentRect.x, contentRect.y) + m_ContentOffset + m_ClipOffset;
    return generator->GetCursorPosition(contentRect, index) + m_ContentOffset + m_ClipOffset;
}

// The inverse of GetCursorPixelPosition: it removes the same two offsets before asking the
// generator, so changing them in one place needs the same change in the other. Without a generator
// the index is 0.
int32_t GUIStyle::GetCursorStringIndex(const GUIState& state, const Rectf& position, const GUIContent& content, Vector2f point) const
{
    const Rectf contentRect = GetContentRect(position);
    TextRendering::TextMeshGenerator* generator = GetCursorGenerator(state, contentRect, content);
    if (generator == nullptr)
        return 0;
    return generator->GetCursorIndexAtPosition(contentRect, point - m_ContentOffset - m_ClipOffset);
}

// The width is that of the whole control, so the horizontal padding comes off before the text
// module measures. Without the module or a font the answer is 0.
int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    TextRendering::ITextRendering* module = GetITextRendering();
    TextRendering::Font* font = GetGUIStyleFont(*this);
    if (module == nullptr || font == nullptr)
        return 0;
    return module->GetCharacterIndexAtWidth(*font, text.GetText(), text.GetLength(), m_FontSize, m_FontStyle,
                                            width - float(GetPadding().m_Left + GetPadding().m_Right));
}
