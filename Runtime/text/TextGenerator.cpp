/*
 * Lays out text in one pass, giving each UTF-16 unit four vertices, a cursor position, an advance
 * and a size, all found by the unit's index. PrepareLayout must run before GenerateLayout: it
 * parses the markup, scales sizes, has the glyphs cached and sizes the arrays. GenerateLayout then
 * places units at a moving pen, with y growing downwards, and finishes a line at a newline or when
 * a word passes the maximum width. Finished lines are aligned around x = 0 and moved down to their
 * baseline. PopulateText runs this once, or repeatedly to find the best fitting size, then shifts
 * the result to its anchor and flips y.
 */
#include "Runtime/text/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/UTF16String.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/Texture.h"

namespace TextRendering
{
namespace
{
// Sizes from settings and markup are kept in a range whose products with
// the scales stay exact integers.
constexpr double kLargestLayoutSize = 1 << 20;

// The negated test also sends NaN to 0. Clamping comes before the cast because converting an
// out-of-range double to an integer is undefined.
int32_t ToSize(double v)
{
    if (!(v > 0))
        return 0;
    return int32_t(std::min(v, kLargestLayoutSize));
}

// Keeps the sign and drops the fraction, so -2.7 becomes -2; NaN becomes 0.
int32_t TruncateSize(double v)
{
    if (!(v > -kLargestLayoutSize))
        return v != v ? 0 : -int32_t(kLargestLayoutSize);
    return int32_t(std::min(v, kLargestLayoutSize));
}
} // namespace

TextLayout::TextLayout(const TextLayoutSettings& settings, UIVertex* vertices, size_t vertexCount)
    : m_Settings(settings), m_Vertices(vertices), m_VertexCapacity(vertexCount)
{
    // Snap divides by pixelsPerPoint, so zero, negative, NaN and infinite values are replaced
    // here.
    if (!(m_Settings.pixelsPerPoint > 0) || !std::isfinite(m_Settings.pixelsPerPoint))
        m_Settings.pixelsPerPoint = 1;
    if (!std::isfinite(m_Settings.scale))
        m_Settings.scale = 1;
    if (!std::isfinite(m_Settings.sizeScale))
        m_Settings.sizeScale = 1;
    if (m_Settings.text == nullptr || m_Settings.length < 0)
        m_Settings.length = 0;
}

// Rounds to the nearest device pixel, halves upwards: 1.3 at 2 pixels per point gives floor(3.1) /
// 2 = 1.5.
float TextLayout::Snap(float v) const
{
    if (!m_Settings.pixelSnapping)
        return v;
    const float ppp = m_Settings.pixelsPerPoint;
    return std::floor(v * ppp + 0.5f) / ppp;
}

// The stored metric belongs to the font's own size and scales linearly: an ascent of 12 at size 16
// becomes 24 at size 32. Size 0 means the unscaled metric.
float TextLayout::AscentAt(float size) const
{
    const Font& font = *m_Settings.font;
    const float ascent = font.GetImpl().m_Ascent;
    const int fontSize = font.GetFontSize();
    if (size != 0 && fontSize != 0)
        return Snap(ascent * std::min(size, float(kLargestFontSize)) / float(fontSize));
    return Snap(ascent);
}

float TextLayout::DescentAt(float size) const
{
    const Font& font = *m_Settings.font;
    const float descent = font.GetImpl().m_Descent;
    const int fontSize = font.GetFontSize();
    if (size != 0 && fontSize != 0)
        return Snap(descent * std::min(size, float(kLargestFontSize)) / float(fontSize));
    return Snap(descent);
}

// Left unsnapped, unlike the ascent and descent: FinishLine stores the raw height in the line
// record and snaps its own copy for spacing.
float TextLayout::LineHeightAt(float size) const
{
    const Font& font = *m_Settings.font;
    const float spacing = font.GetLineSpacing();
    const int fontSize = font.GetFontSize();
    if (size != 0 && fontSize != 0)
        return spacing * std::min(size, float(kLargestFontSize)) / float(fontSize);
    return spacing;
}

float TextLayout::SpaceAdvance(const FormatEntry& format)
{
    return m_Settings.font->GetImpl().GetCharacterAdvance(' ', format.size, format.style, &m_FontFlags, m_Settings.pixelsPerPoint);
}

// Only part of the state is set here. The index of the next change and the line list are not
// reset, so each layout takes a fresh TextLayout, as PopulateText does.
bool TextLayout::PrepareLayout()
{
    Font& font = *m_Settings.font;
    FontImpl& impl = font.GetImpl();
    if (m_Settings.richText)
        ParseRichText(m_Settings.text, m_Settings.length, m_Changes);
    const int fontSize = m_Settings.fontSize != 0 ? m_Settings.fontSize : font.GetFontSize();
    const int32_t initialSize = ToSize(std::floor(double(fontSize) * m_Settings.sizeScale + 0.5));
    // The base format sits at the bottom of the stack and is never popped, so m_Stack.back() is
    // valid throughout the layout.
    m_Stack.assign(1, FormatEntry{m_Settings.fontStyle, m_Settings.color, initialSize, 0});
    m_MaterialCount = 1;
    for (FormatChange& change : m_Changes)
    {
        if ((change.flags & kRichClosing) != 0)
            continue;
        // initialSize already includes sizeScale, so a size of 0 is multiplied by scale alone. A
        // size of 20 with scale 2 and sizeScale 0.5 stays 20.
        if ((change.flags & kRichSize) != 0)
            change.size = change.size != 0 ? TruncateSize(double(change.size) * m_Settings.scale * m_Settings.sizeScale)
                                           : TruncateSize(double(initialSize) * m_Settings.scale);
        if ((change.flags & (kRichMaterial | kRichQuad)) != 0)
        {
            // The unsigned comparison catches negative indices too. Later code indexes m_Triangles
            // with this value unchecked.
            if (uint32_t(change.material) >= uint32_t(kMaxTextMaterials))
            {
                WarningString(Format("Only %d materials are allowed per TextMesh.", kMaxTextMaterials));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    // The space is requested even if the text has none, because the tab width below is measured
    // from it.
    const uint16_t space = ' ';
    impl.CacheFontForText(&space, 1, initialSize, m_Settings.fontStyle, nullptr, m_Settings.pixelsPerPoint);
    // The changes are passed with their scaled sizes, so this call has to follow the loop above.
    impl.CacheFontForText(m_Settings.text, m_Settings.length, initialSize, m_Settings.fontStyle, &m_Changes, m_Settings.pixelsPerPoint);
    float spaceAdvance = SpaceAdvance(m_Stack.front());
    if (spaceAdvance == 0)
        spaceAdvance = 4;
    // A tab stop distance below one point (a tiny font, a tab size of 0)
    // would divide the stop computation by nothing: one point is the least.
    m_TabWidth = std::max(float(TruncateSize(double(m_Settings.tabSize) * spaceAdvance)), 1.0f);

    // Four vertices are reserved for the line end that GenerateLayout adds after the text: a
    // capacity of 40 leaves room for 9 units. Below 4 the limit becomes -1 and GenerateLayout
    // returns false.
    const int64_t byVertices = m_VertexCapacity >= 4 ? int64_t(m_VertexCapacity - 4) / 4 : -1;
    int64_t limit = std::min<int64_t>(byVertices, m_Settings.length);
    // Triangle indices have 16 bits, so the vertices of all units and the final line end must stay
    // below 65536.
    if (4 * limit + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        limit = kMaxTextCharacters;
    }
    m_Limit = int(limit);
    const size_t entries = m_Limit >= 0 ? size_t(m_Limit) + 1 : 0;
    m_Cursor.assign(entries, Vector2f(0, 0));
    m_Advance.assign(entries, 0.0f);
    m_Size.assign(entries, 0.0f);
    m_Write = 0;
    m_Pen = Vector3f(0, 0, 0);
    // FLT_MAX marks that no line has been finished yet; ComputeTextBounds tests for it.
    m_MinY = FLT_MAX;
    m_Success = true;
    return true;
}

// Units that draw nothing still get four coinciding vertices, so that vertex i * 4 belongs to unit
// i everywhere.
void TextLayout::PlaceAtPen(int i)
{
    UIVertex* v = m_Vertices + size_t(i) * 4;
    for (int k = 0; k < 4; ++k)
        v[k].position = m_Pen;
    m_Write = size_t(i) * 4 + 4;
}

// Vertices and cursor positions shift together. The range is clamped to the arrays, and an empty
// range moves nothing.
void TextLayout::Move(int first, int endInclusive, float dx, float dy)
{
    endInclusive = std::min(endInclusive, int(m_Cursor.size()) - 1);
    for (int k = std::max(first, 0); k <= endInclusive; ++k)
    {
        UIVertex* v = m_Vertices + size_t(k) * 4;
        for (int n = 0; n < 4; ++n)
        {
            v[n].position.x += dx;
            v[n].position.y += dy;
        }
        m_Cursor[k].x += dx;
        m_Cursor[k].y += dy;
    }
}

// Unit 3 has base 12 and gives the triangles 13, 14, 12 and 14, 15, 12.
void TextLayout::AddQuadIndices(int i, int material)
{
    TextScratchVector<uint16_t>& list = m_Triangles[material];
    const uint16_t b = uint16_t(i * 4);
    const uint16_t indices[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
    list.insert(list.end(), indices, indices + 6);
}

// Consumes every change that starts at or before i and moves i past the tag text, so the caller
// continues with the first visible unit or the final line end.
bool TextLayout::ApplyChanges(int& i)
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].start <= i)
    {
        const FormatChange& change = m_Changes[m_NextChange++];
        ApplyFormatChange(m_Stack, change);
        // The image takes the slot of the tag's first character; the loop below fills the
        // remaining characters with empty quads.
        if ((change.flags & kRichQuad) != 0 && (change.flags & kRichClosing) == 0 && i < m_Limit)
        {
            // A quad that wraps onto a line below the height limit ends the
            // layout as a glyph would: the arrays are cut at that line.
            if (!Quad(i, change))
                return false;
            ++i;
        }
        // The clamp keeps i at or below m_Limit, which leaves the final line end in place and
        // m_Size[i] within the array.
        const int end = std::min(change.start + change.length, m_Limit);
        while (i < end)
        {
            PlaceAtPen(i);
            m_Advance[i] = 0;
            m_Size[i] = 0;
            m_Cursor[i] = Vector2f(m_Pen.x, m_Pen.y);
            ++i;
        }
    }
    m_Size[i] = float(m_Stack.back().size);
    return true;
}

// The first visible unit after a run of spaces or tabs becomes the place where Wrap may break. It
// has to be called before the pen moves past that unit.
void TextLayout::StartWordIfNeeded(int i)
{
    if (m_Spaces > 0)
    {
        m_Spaces = 0;
        m_WordStart = i;
        m_WordStartX = m_Pen.x;
    }
}

bool TextLayout::Quad(int i, const FormatChange& change)
{
    const FormatEntry& top = m_Stack.back();
    const Font& font = *m_Settings.font;
    float s = Snap(float(top.size));
    if (s == 0)
        s = Snap(font.GetFontSize() != 0 ? float(font.GetFontSize()) : font.GetImpl().m_Ascent);
    // The quad is as high as the text size and its width follows the ratio: 2 by 1 at size 20 is
    // 40 wide. A zero height or a non-finite ratio gives width 0.
    float ratio = change.quadHeight != 0 ? change.quadWidth / change.quadHeight : 0;
    if (!std::isfinite(ratio))
        ratio = 0;
    const float w = Snap(s * ratio);
    UIVertex* v = m_Vertices + size_t(i) * 4;
    const float qx = change.quadX, qy = change.quadY, qw = change.quadWidth, qh = change.quadHeight;
    v[0].position = Vector3f(m_Pen.x, m_Pen.y - s, m_Pen.z);
    v[0].uv0 = Vector2f(qx, qy + qh);
    v[1].position = Vector3f(m_Pen.x + w, m_Pen.y - s, m_Pen.z);
    v[1].uv0 = Vector2f(qx + qw, qy + qh);
    v[2].position = Vector3f(m_Pen.x + w, m_Pen.y, m_Pen.z);
    v[2].uv0 = Vector2f(qx + qw, qy);
    v[3].position = Vector3f(m_Pen.x, m_Pen.y, m_Pen.z);
    v[3].uv0 = Vector2f(qx, qy);
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    m_Write = size_t(i) * 4 + 4;
    AddQuadIndices(i, top.material);
    m_Cursor[i] = Vector2f(m_Pen.x, m_Pen.y);
    m_Advance[i] = w;
    // The image's own size is recorded, so a quad larger than the text around it raises the line's
    // height.
    m_Size[i] = s;
    StartWordIfNeeded(i);
    if (m_Settings.maxWidth > 0 && m_Pen.x + w > m_Settings.maxWidth && !Wrap(i))
        return false;
    m_WordWidth += w;
    m_Pen.x += w;
    m_LineWidth += w;
    m_PreviousChar = 0;
    return true;
}

bool TextLayout::Glyph(int i, uint16_t c)
{
    const FormatEntry& top = m_Stack.back();
    Font& font = *m_Settings.font;
    FontImpl& impl = font.GetImpl();
    Rectf vert, uv;
    bool flipped = false;
    impl.GetCharacterInfo(c, top.size, top.style, m_Settings.pixelsPerPoint, vert, uv, flipped, &m_FontFlags);
    const float advance = Snap(impl.GetCharacterAdvance(c, top.size, top.style, &m_FontFlags, m_Settings.pixelsPerPoint));
    m_Advance[i] = advance;
    // A glyph without a width, such as a blank one, gets its advance as width, so alignment by
    // glyph bounds still counts it.
    if (vert.width == 0)
    {
        vert.width = advance;
        vert.height = 0;
    }
    // The glyph rectangle has y upwards and the layout downwards: y 12 with height -14 gives a top
    // of -12 and a bottom of 2.
    float left = Snap(vert.x), right = Snap(vert.x + vert.width), topEdge = Snap(-vert.y), bottom = Snap(-(vert.y + vert.height));
    if (!impl.m_KerningValues.empty() && m_PreviousChar != -1)
    {
        auto it = impl.m_KerningValues.find(KerningKey{uint16_t(m_PreviousChar), c});
        if (it != impl.m_KerningValues.end())
        {
            // Kerning is stored for the font's own size: -1 at size 16 becomes -2 at size 32. The
            // pen moves before the vertices are placed, so the glyph itself shifts.
            float amount = it->second;
            const int runSize = m_Stack.front().size;
            if (runSize != 0 && top.size != 0 && font.GetFontSize() != 0)
                amount *= float(top.size) / float(font.GetFontSize());
            amount = Snap(amount);
            m_Pen.x += amount;
            m_LineWidth += amount;
            m_WordWidth += amount;
        }
    }
    if (impl.m_CharacterPadding == 0)
        if (Texture* texture = font.GetTexturePointer(); texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
        {
            const float grow = 0.5f / m_Settings.pixelsPerPoint;
            left -= grow;
            right += grow;
            topEdge -= grow;
            bottom += grow;
            // The texel step takes the sign of the extent, so a mirrored rectangle also grows
            // outwards. Half a texel per side matches the half pixel added to the quad.
            const float su = std::copysign(1.0f / float(texture->GetDataWidth()), uv.width);
            const float sv = std::copysign(1.0f / float(texture->GetDataHeight()), uv.height);
            uv.x -= 0.5f * su;
            uv.width += su;
            uv.y -= 0.5f * sv;
            uv.height += sv;
        }
    UIVertex* v = m_Vertices + size_t(i) * 4;
    const float px = m_Pen.x, py = m_Pen.y;
    v[0].position = Vector3f(px + left, py + topEdge, m_Pen.z);
    v[1].position = Vector3f(px + right, py + topEdge, m_Pen.z);
    v[2].position = Vector3f(px + right, py + bottom, m_Pen.z);
    v[3].position = Vector3f(px + left, py + bottom, m_Pen.z);
    // A flipped glyph is stored transposed: corners 0 and 2 exchange their coordinates while 1 and
    // 3 keep theirs.
    if (!flipped)
    {
        v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
        v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
        v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
        v[3].uv0 = Vector2f(uv.x, uv.y);
    }
    else
    {
        v[0].uv0 = Vector2f(uv.x + uv.width, uv.y);
        v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
        v[2].uv0 = Vector2f(uv.x, uv.y + uv.height);
        v[3].uv0 = Vector2f(uv.x, uv.y);
    }
    for (int k = 0; k < 4; ++k)
        v[k].color = top.color;
    m_Write = size_t(i) * 4 + 4;
    AddQuadIndices(i, top.material);
    StartWordIfNeeded(i);
    // Wrap moves the units of the current word including i, so vertices, cursor and advance must
    // be filled in before it. The pen advances only afterwards, on whichever line the glyph ended
    // up.
    if (m_Settings.maxWidth > 0 && m_Pen.x + advance > m_Settings.maxWidth && !Wrap(i))
        return false;
    m_WordWidth += advance;
    m_Pen.x += advance;
    m_LineWidth += advance;
    m_PreviousChar = c;
    return true;
}

bool TextLayout::Space(int i)
{
    const float advance = Snap(SpaceAdvance(m_Stack.back()));
    UIVertex* v = m_Vertices + size_t(i) * 4;
    v[0].position = m_Pen;
    v[3].position = m_Pen;
    v[1].position = Vector3f(m_Pen.x + advance, m_Pen.y, m_Pen.z);
    v[2].position = v[1].position;
    m_Write = size_t(i) * 4 + 4;
    m_Advance[i] = advance;
    // Only the first space of a run marks the end of the word before it, which leaves trailing
    // spaces out of the alignment. A space never wraps; the next word does.
    if (m_Spaces++ == 0)
        m_LastWordEnd = i - 1;
    m_LineWidth += advance;
    m_Pen.x += advance;
    m_WordWidth = 0;
    return true;
}

bool TextLayout::Tab(int i)
{
    if (m_Spaces++ == 0)
        m_LastWordEnd = i;
    // Adding one always moves to a later stop: with a width of 16, pen 30 goes to 32, and pen 32
    // goes to 48.
    const float stop = std::floor(m_Pen.x / m_TabWidth) + 1;
    const float newX = Snap(stop * m_TabWidth);
    m_Advance[i] = newX - m_Pen.x;
    m_LineWidth = newX;
    m_Pen.x = newX;
    PlaceAtPen(i);
    m_WordWidth = 0;
    if (m_Settings.maxWidth > 0 && stop * m_TabWidth > m_Settings.maxWidth)
        return Wrap(i);
    return true;
}

bool TextLayout::LineBreak(int i)
{
    PlaceAtPen(i);
    m_Advance[i] = 0;
    // The newline is left out of the measured range but shifted along with the line. An empty line
    // skips alignment, yet FinishLine still gives it a height.
    AlignLine(m_LineStart, i - 1, i);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    if (!FinishLine(m_LineStart, i + 1, i))
        return false;
    m_Pen.x = 0;
    m_LineWidth = 0;
    m_Spaces = 0;
    m_WordStart = m_LineStart = m_LastWordEnd = i + 1;
    return true;
}

void TextLayout::AlignLine(int first, int last, int shiftEnd)
{
    if (last < first)
        return;
    float left, right;
    if (m_Settings.alignByGlyphBounds)
    {
        left = m_Vertices[size_t(first) * 4].position.x;
        right = m_Vertices[size_t(last) * 4 + 1].position.x;
    }
    else
    {
        left = m_Cursor[first].x;
        right = m_Cursor[last].x + m_Advance[last];
    }
    float dx;
    // Lines are placed around x = 0: a line from 0 to 50 moves by 0, -25 or -50. Other values
    // leave it where it is.
    switch (m_Settings.alignment)
    {
    case 0: dx = -left; break;
    case 1: dx = -(left + right) / 2; break;
    case 2: dx = -right; break;
    default: return;
    }
    Move(first, shiftEnd, Snap(dx), 0);
}

bool TextLayout::FinishLine(int first, int end, int current)
{
    // The largest size on the line decides its metrics; if it is 0, the font's unscaled metrics
    // apply.
    float largest = 0;
    for (int k = first; k < end && k < int(m_Size.size()); ++k)
        largest = std::max(largest, m_Size[k]);
    largest = std::trunc(largest);
    const float a = AscentAt(largest), d = DescentAt(largest);
    const float hRaw = LineHeightAt(largest);
    const float h = Snap(hRaw);
    // The first line drops by its ascent, so its top is at 0. Later ones add the gap, the previous
    // descent and this ascent: h 18, a 12, d -4 and a previous descent of -4 give 18 at a line
    // spacing of 1.
    const float advance = m_Lines.empty() ? a : Snap(m_Settings.lineSpacing * (h - (a - d) + (a - m_PreviousDescent)));
    Move(first, end - 1, 0, advance);
    m_Pen.y += advance;
    m_LastLineAdvance = advance;
    // Descent is negative below the baseline, so this is the line's lower edge. Overflow clears
    // m_Success even when the line is kept.
    if (m_Pen.y - d > m_Settings.maxHeight)
    {
        m_Success = false;
        if (!m_Settings.keepOverflowingLines)
        {
            // Drops the line being finished together with the units already placed after it. With
            // first 10 and current 14, m_Write goes from 60 to 44 and the arrays keep 10 entries.
            const size_t back = size_t(std::max(current - first, 0)) * 4;
            m_Write = m_Write > back ? m_Write - back : 0;
            const size_t keep = size_t(std::max(first, 0));
            m_Cursor.resize(std::min(keep, m_Cursor.size()));
            m_Advance.resize(std::min(keep, m_Advance.size()));
            m_Size.resize(std::min(keep, m_Size.size()));
            return false;
        }
    }
    if (m_Settings.alignByGlyphBounds)
    {
        for (int k = first; k < end; ++k)
            for (int n = 0; n < 4; ++n)
            {
                const float y = m_Vertices[size_t(k) * 4 + n].position.y;
                m_MinY = std::min(m_MinY, y);
                m_MaxY = std::max(m_MaxY, y);
            }
    }
    else
    {
        m_MinY = std::min(m_MinY, m_Pen.y - a);
        m_MaxY = std::max(m_MaxY, m_Pen.y - d);
    }
    m_PreviousDescent = d;
    m_Lines.push_back(TextLineInfo{first, int32_t(TruncateSize(hRaw)), m_Pen.y - a});
    return true;
}

bool TextLayout::Wrap(int i)
{
    // The line holds no earlier break, so the word itself is split before unit i. m_Success is
    // cleared, which makes a best-fit search try a smaller size.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0;
        m_WordStartX = m_Pen.x;
        m_LastWordEnd = i - 1;
        m_Success = false;
    }
    AlignLine(m_LineStart, m_LastWordEnd, m_WordStart - 1);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    if (!FinishLine(m_LineStart, m_WordStart, i))
        return false;
    // The word was placed on the old line, so it moves back by its start and down by that line's
    // advance. A word starting at 80 with the pen at 110 leaves the pen at 30.
    Move(m_WordStart, i, -m_WordStartX, m_LastLineAdvance);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastWordEnd = m_WordStart;
    m_WordStartX = 0;
    return true;
}

bool TextLayout::GenerateLayout()
{
    if (m_Limit < 0)
        return false;
    // The loop includes m_Limit, where a newline is supplied to finish the last line. ApplyChanges
    // may advance i within a round.
    for (int i = 0; i <= m_Limit; ++i)
    {
        if (!ApplyChanges(i))
            return false;
        const uint16_t c = i < m_Limit ? m_Settings.text[i] : uint16_t('\n');
        // The cursor sits at the top of the text, not on the baseline. It is set before the unit
        // is placed because a wrap moves it too.
        m_Cursor[i] = Vector2f(m_Pen.x, m_Pen.y - AscentAt(float(m_Stack.back().size)));
        if (c == '\t')
        {
            if (!Tab(i))
                return false;
        }
        else if (c == ' ')
            Space(i);
        else if (c == '\n')
        {
            if (!LineBreak(i))
            {
                m_Success = m_Success && i == m_Limit;
                if (!m_Settings.keepOverflowingLines)
                    return false;
            }
        }
        else if (!Glyph(i, c))
            return false;
    }
    // False can also mean a complete layout in which a word was split or kept lines exceeded the
    // height.
    return m_Success;
}

Rectf TextLayout::ComputeTextBounds() const
{
    const float minY = m_MinY == FLT_MAX ? 0 : m_MinY;
    const float y = Snap(minY), height = Snap(m_MaxY - minY);
    switch (m_Settings.alignment)
    {
    case 0: return Rectf(0, y, Snap(m_WidestLine), height);
    case 1: return Rectf(-Snap(m_WidestLine / 2), y, Snap(m_WidestLine), height);
    case 2: return Rectf(-Snap(m_WidestLine), y, std::fabs(Snap(m_WidestLine)), height);
    default: return Rectf(0, y, 0, height);
    }
}

// Anchors run in rows of three, from the top left at 0 to the bottom right at 8: the column sets
// x, the row sets y.
Vector3f ComputeAnchorOffset(const Vector2f& extents, const Rectf& bounds, int anchor, const Vector2f& pivot, bool snapToWhole)
{
    float x = 0, y = 0;
    if (anchor == 1 || anchor == 4 || anchor == 7)
        x = extents.x / 2;
    else if (anchor == 2 || anchor == 5 || anchor == 8)
        x = extents.x;
    x -= pivot.x * extents.x;
    // With a height of 100 and bounds at y 0 of height 40, the three rows give 0, 30 and 60.
    if (anchor >= 0 && anchor <= 2)
        y = -bounds.y;
    else if (anchor >= 3 && anchor <= 5)
        y = (extents.y - bounds.height) / 2 - bounds.y;
    else if (anchor >= 6 && anchor <= 8)
        y = extents.y - (bounds.y + bounds.height);
    y -= (1 - pivot.y) * extents.y;
    if (snapToWhole)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector3f(x, y, 0);
}

void PopulateText(PopulateResult& output, const char* utf8Text, size_t utf8Length, const PopulateSettings& settings)
{
    // Declared first and therefore destroyed last, after the text buffer and each layout made
    // below.
    TextLayoutScope layout;
    output.error = 0;
    output.valid = false;
    if (settings.font == nullptr)
    {
        output.error = 4;
        return;
    }
    Font& font = *settings.font;
    const int anchor = settings.anchor;
    const int alignment = (anchor == 1 || anchor == 4 || anchor == 7) ? 1 : (anchor == 2 || anchor == 5 || anchor == 8) ? 2 : 0;
    // The small margin keeps rounding from wrapping text that is exactly as wide as the rectangle.
    float maxWidth = settings.extents.x * settings.scaleFactor + 0.0001f;
    float maxHeight = settings.extents.y * settings.scaleFactor + 0.0001f;
    if (settings.horizontalOverflow == 1)
        maxWidth = FLT_MAX;
    if (settings.verticalOverflow == 1)
        maxHeight = FLT_MAX;
    int fontSize = settings.fontSize;
    if (fontSize == 0)
        fontSize = font.IsDynamic() ? font.GetFontSize() : 0;
    auto scaled = [&](int v) { return std::min(kLargestFontSize, int(ToSize(std::floor(double(v) * settings.scaleFactor)))); };
    const int E = scaled(fontSize);
    int low = scaled(settings.bestFitMinSize);
    int high = scaled(std::max(settings.bestFitMinSize, settings.bestFitMaxSize));
    // If both directions may overflow there is no limit to fit into, so the search is skipped.
    const bool bestFit = settings.bestFit && !(settings.horizontalOverflow == 1 && settings.verticalOverflow == 1);
    int S = E;
    if (bestFit)
        S = E < low ? low : (E > high ? high : E);
    // Every try lays out at the start size scaled to its own, so that size
    // tags scale with it.
    const int startSize = S;
    const int S0 = S != 0 ? S : 1;

    // The layout never places more than its character limit: the text is
    // converted and the vertices are sized only that far (one more, so an
    // over-long text is still reported).
    const size_t units = std::min<size_t>(utf8Length, size_t(INT32_MAX / 2));
    TextScratchVector<uint16_t> text(units + 1);
    int length = 0;
    ConvertUTF8ToUTF16(utf8Text, int(units), text.data(), &length);
    const size_t vertexCount = 4 * size_t(std::min(length, kMaxTextCharacters + 1)) + 4;

    // Each try overwrites the vertices, characters and lines, so the last size tried has to be the
    // one chosen. Results are copied out because the layout ends with the call.
    auto run = [&](int size) {
        output.vertices.assign(vertexCount, UIVertex());
        TextLayoutSettings layout;
        layout.text = text.data();
        layout.length = length;
        layout.font = &font;
        layout.color = settings.color;
        layout.fontSize = startSize;
        layout.fontStyle = settings.fontStyle;
        layout.maxWidth = maxWidth;
        layout.maxHeight = maxHeight;
        layout.richText = settings.richText;
        layout.alignment = alignment;
        layout.tabSize = 4;
        layout.lineSpacing = settings.lineSpacing;
        layout.scale = settings.scaleFactor;
        layout.sizeScale = float(size) / float(S0);
        layout.pixelsPerPoint = 1;
        layout.pixelSnapping = true;
        layout.keepOverflowingLines = settings.keepOverflowingLines;
        layout.alignByGlyphBounds = settings.alignByGlyphBounds;
        TextLayout state(layout, output.vertices.data(), output.vertices.size());
        state.PrepareLayout();
        const bool fitted = state.GenerateLayout();
        // Flags accumulate over all tries, including sizes that are not used in the end.
        output.error |= state.GetFontFlags() & 3;
        output.vertices.resize(state.GetVertexCount());
        output.characters.clear();
        const TextScratchVector<Vector2f>& cursor = state.GetCursorPositions();
        for (size_t k = 0; k < cursor.size(); ++k)
            output.characters.push_back(TextCharInfo{cursor[k], state.GetAdvances()[k]});
        output.lines.assign(state.GetLines().begin(), state.GetLines().end());
        return std::make_pair(fitted, state.ComputeTextBounds());
    };
    auto [fitted, bounds] = run(S);
    // A binary search for the largest fitting size: with low 10, high 40 and S 20, a fit leads to
    // 30 and a misfit to 15. If nothing fits, it ends at the minimum size.
    while (bestFit && low < high)
    {
        if (fitted)
            low = S;
        else
            high = S - 1;
        // Rounding up keeps S above low while the two differ, so a fit always shrinks the range.
        // At the end S equals low and has just been laid out.
        S = (low + high + 1) / 2;
        std::tie(fitted, bounds) = run(S);
    }
    output.fontSizeUsed = S;
    float width = settings.extents.x * settings.scaleFactor + 0.0001f;
    float height = settings.extents.y * settings.scaleFactor + 0.0001f;
    if (settings.horizontalOverflow == 1 && settings.updateBounds)
        width = bounds.width;
    if (settings.verticalOverflow == 1 && settings.updateBounds)
        height = bounds.height;
    output.rectExtents = Vector2f(width, height);
    const Vector3f offset = ComputeAnchorOffset(output.rectExtents, bounds, anchor, settings.pivot, true);
    // The layout has y downwards and the output upwards, so vertices, cursors and line tops are
    // all offset first and then negated.
    for (UIVertex& v : output.vertices)
    {
        v.position.x += offset.x;
        v.position.y = -(v.position.y + offset.y);
    }
    for (TextCharInfo& c : output.characters)
    {
        c.cursorPos.x += offset.x;
        c.cursorPos.y = -(c.cursorPos.y + offset.y);
    }
    for (TextLineInfo& line : output.lines)
        line.topY = -(line.topY + offset.y);
    output.valid = true;
}
} // namespace TextRendering
