/*
 * Turns a text and its settings into a shared mesh with bounds and cursor positions, and answers
 * placement and hit-test questions about it. Get searches one global list and, on a miss, runs
 * Generate, which lays the text out and splits the result into mesh streams. The stored layout
 * does not depend on a target rectangle: GetTextOffset supplies that part, and both cursor queries
 * add or subtract it. The list owns its generators, so a pointer from Get lasts only until
 * GarbageCollect or Flush removes the entry.
 */
#include "Runtime/text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextGenerator.h"

namespace TextRendering
{
namespace
{
constexpr uint32_t kGeneratorMeshHideFlags = 61;
constexpr int32_t kGeneratorLifetimeFrames = 5;

std::vector<TextMeshGenerator*>& GeneratorCache()
{
    static std::vector<TextMeshGenerator*> s_Cache;
    return s_Cache;
}

Mesh* NewGeneratorMesh()
{
    Object* object = Object::Produce(TypeOf<Mesh>(), kInstanceIDNone, kMemFont, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(object);
    mesh->Reset();
    mesh->AwakeAfterLoad(4);
    mesh->SetHideFlags(kGeneratorMeshHideFlags);
    mesh->SetStreamBufferMode(true);
    return mesh;
}
} // namespace

// Goes through GetMesh and its ID lookup, so a mesh that was already destroyed elsewhere is not
// destroyed a second time.
TextMeshGenerator::~TextMeshGenerator()
{
    if (Mesh* mesh = GetMesh())
        DestroyObject(mesh);
}

// Resolves the ID on each call because m_Mesh would dangle after the mesh is destroyed elsewhere.
// The type check covers an ID that now belongs to another kind of object.
Mesh* TextMeshGenerator::GetMesh() const
{
    Object* object = m_MeshID != kInstanceIDNone ? FindObjectByInstanceID(m_MeshID) : nullptr;
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

size_t TextMeshGenerator::GetCachedCount()
{
    return GeneratorCache().size();
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment, bool richText, bool pixelSnapping,
                                          const ColorRGBA32& color, int fontSize, float wrapWidth, float tabSize, float lineSpacing, float pixelsPerPoint,
                                          int fontStyle)
{
    TextLayoutScope layout;
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    // Noted before the values are zeroed, because the warning after the search still needs to know
    // what was requested.
    const bool asked = fontSize != 0 || fontStyle != 0;
    if (!font->IsDynamic())
    {
        // Zeroing before the search lets requests that differ only in size or style share one
        // entry of a font that is not dynamic.
        fontSize = 0;
        fontStyle = 0;
    }
    fontSize = std::clamp(fontSize, 0, kLargestFontSize);
    static const int kAlignmentOfAnchor[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    // Alignment 3 takes the column of the anchor: anchor 5 is the right end of the middle row and
    // gives alignment 2.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = kAlignmentOfAnchor[anchor];
    const InstanceID fontID = font->GetInstanceID();
    const int length = text.GetLength();
    const uint16_t* units = text.GetText();
    for (TextMeshGenerator* g : GeneratorCache())
    {
        // Anchor 9 accepts an entry with any anchor and alignment; on a miss it is stored as
        // anchor 0.
        if (g->m_Font != fontID || !(anchor == 9 || (g->m_Anchor == anchor && g->m_Alignment == alignment)))
            continue;
        if (g->m_WrapWidth != wrapWidth || g->m_LineSpacing != lineSpacing || g->m_TabSize != tabSize || g->m_FontSize != fontSize ||
            g->m_PixelsPerPoint != pixelsPerPoint || g->m_FontStyle != fontStyle || g->m_RichText != richText || g->m_PixelSnapping != pixelSnapping ||
            std::memcmp(&g->m_Color, &color, sizeof(ColorRGBA32)) != 0)
            continue;
        // The text is compared last, after the cheap fields, and its length first. The count is in
        // bytes, two per UTF-16 unit, and an empty text skips memcmp.
        if (int(g->m_Text.size()) != length || (length > 0 && std::memcmp(g->m_Text.data(), units, size_t(length) * 2) != 0))
            continue;
        g->m_LastUsedFrame = GetTextFrameCount();
        return g;
    }
    // Placed after the search so that a cached text does not repeat the warning on every call.
    if (asked && !font->IsDynamic())
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* g = NORVA_NEW(TextMeshGenerator, kMemFont)();
    g->m_Font = fontID;
    g->m_Anchor = anchor == 9 ? 0 : anchor;
    g->m_Alignment = alignment;
    g->m_PixelSnapping = pixelSnapping;
    g->m_WrapWidth = wrapWidth;
    g->m_LineSpacing = lineSpacing;
    g->m_TabSize = tabSize;
    g->m_RichText = richText;
    g->m_FontSize = fontSize;
    g->m_PixelsPerPoint = pixelsPerPoint;
    g->m_FontStyle = fontStyle;
    g->m_Color = color;
    if (length > 0)
        g->m_Text.assign(units, units + length);
    // The entry is cached even if this ends without a mesh, so callers have to check GetMesh for
    // null.
    g->Generate();
    g->m_LastUsedFrame = GetTextFrameCount();
    GeneratorCache().push_back(g);
    return g;
}

void TextMeshGenerator::Generate()
{
    // The font is held by ID and resolved here; if it is gone, the bounds stay zero and the cursor
    // list empty.
    PPtr<Font> reference(m_Font);
    Font* font = reference;
    if (font == nullptr)
        return;
    // The layout places at most its character limit: vertices for one more
    // let an over-long text be reported.
    const int length = int(m_Text.size());
    // Four vertices per character and one spare quad: a text of 3 characters gets 16.
    std::vector<UIVertex> vertices(4 * size_t(std::min(length, kMaxTextCharacters + 1)) + 4);
    TextLayoutSettings settings;
    settings.text = m_Text.data();
    settings.length = length;
    settings.font = font;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
    settings.maxWidth = m_WrapWidth;
    settings.maxHeight = FLT_MAX;
    settings.richText = m_RichText;
    settings.alignment = m_Alignment;
    // Converting a non-finite or huge float to int is undefined, hence the check and the clamp.
    // The fraction is cut, so 4.7 lays out as 4, while the cache key keeps the float.
    settings.tabSize = std::isfinite(m_TabSize) ? int(std::clamp(m_TabSize, -1e6f, 1e6f)) : 4;
    settings.lineSpacing = m_LineSpacing;
    settings.pixelsPerPoint = m_PixelsPerPoint;
    settings.pixelSnapping = m_PixelSnapping;
    // The layout writes straight into vertices, which must therefore outlive it. Preparing,
    // generating and measuring have to run in this order.
    TextLayout layout(settings, vertices.data(), vertices.size());
    layout.PrepareLayout();
    layout.GenerateLayout();
    m_Bounds = layout.ComputeTextBounds();

    if (GetMesh() == nullptr)
    {
        m_Mesh = NewGeneratorMesh();
        m_MeshID = m_Mesh != nullptr ? m_Mesh->GetInstanceID() : kInstanceIDNone;
    }
    else
        m_Mesh->Clear(false);
    if (m_Mesh == nullptr)
        return;
    // 65532 is 16383 whole quads, so no quad is cut and the highest index, 65531, fits 16 bits.
    const uint32_t count = uint32_t(std::min<size_t>(layout.GetVertexCount(), 65532));
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<Vector2f> uvs(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        positions[k] = vertices[k].position;
        colors[k] = vertices[k].color;
        uvs[k] = vertices[k].uv0;
    }
    m_Mesh->SetVertices(positions.data(), count);
    m_Mesh->SetColors32(colors.data(), count);
    m_Mesh->SetUVs(0, reinterpret_cast<const float*>(uvs.data()), 2, count);
    // There is one submesh per material, set up before the triangles that refer to it. A material
    // with an empty list keeps its submesh, so submesh and material numbers stay equal.
    m_Mesh->SetSubMeshCount(uint32_t(layout.GetMaterialCount()), false);
    for (int material = 0; material < layout.GetMaterialCount(); ++material)
    {
        const TextScratchVector<uint16_t>& list = layout.GetTriangles(material);
        if (list.empty())
            continue;
        std::vector<uint32_t> triangles;
        triangles.reserve(list.size());
        for (uint16_t index : list)
            if (index < count)
                triangles.push_back(index);
        // Dropping indices above can leave a partial triangle; 8 remaining indices become 6.
        triangles.resize(triangles.size() / 3 * 3);
        m_Mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), uint32_t(material), false);
    }
    // AABB takes a centre and half sizes: x = 0 with width 10 becomes centre 5 and extent 5.
    m_Mesh->SetBounds(AABB(Vector3f(m_Bounds.x + m_Bounds.width / 2, m_Bounds.y + m_Bounds.height / 2, 0), Vector3f(m_Bounds.width / 2, m_Bounds.height / 2, 0)));
    // Copied because the layout's own list ends with the layout.
    m_Cursor.assign(layout.GetCursorPositions().begin(), layout.GetCursorPositions().end());
}

// Anchors 0 to 8 run row by row from the top left. Only the text's height is subtracted, never its
// width: in a rectangle (0, 0, 100, 50) with bounds 20 high, anchor 4 gives (50, 15) and anchor 8
// gives (100, 30).
Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, bh = m_Bounds.height;
    Vector2f offset;
    switch (m_Anchor)
    {
    case 0: offset = Vector2f(x, y); break;
    case 1: offset = Vector2f(x + w / 2, y); break;
    case 2: offset = Vector2f(x + w, y); break;
    case 3: offset = Vector2f(x, (y + (y + h) - bh) / 2); break;
    case 4: offset = Vector2f(x + w / 2, (y + (y + h) - bh) / 2); break;
    case 5: offset = Vector2f(x + w, (y + (y + h) - bh) / 2); break;
    case 6: offset = Vector2f(x, y + h - bh); break;
    case 7: offset = Vector2f((x + (x + w)) / 2, y + h - bh); break;
    case 8: offset = Vector2f(x + w, y + h - bh); break;
    default: offset = Vector2f(0, 0); break;
    }
    if (m_PixelSnapping)
        offset = Vector2f(std::floor(offset.x + 0.5f), std::floor(offset.y + 0.5f));
    return offset;
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_Cursor.empty())
        return GetTextOffset(rect);
    if (index < 0)
        index = 0;
    index = std::min(index, int(m_Text.size()));
    // Index 16383 would need 65536 vertices and falls back to 16382; the next line then limits it
    // to the cursors that exist.
    if (int64_t(index) * 4 + 4 > 65535)
        index = kMaxTextCharacters;
    index = std::min(index, int(m_Cursor.size()) - 1);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(m_Cursor[index].x + offset.x, m_Cursor[index].y + offset.y);
}

// Binary search over cursors in reading order, by line first and then by x. A cursor owns the span
// between the midpoints to its neighbours: with x = 0, 10 and 25 on one line, a point at 12 lies
// between 5 and 17.5 and returns 1.
int32_t TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const int n = int(m_Cursor.size());
    if (n == 0)
        return 0;
    const Vector2f offset = GetTextOffset(rect);
    const float lx = point.x - offset.x, ly = point.y - offset.y;
    float lh = 0;
    PPtr<Font> reference(m_Font);
    if (Font* font = reference)
    {
        lh = font->GetLineSpacing();
        // The font's line height is scaled to the requested size: 20 at size 16 becomes 40 at size
        // 32.
        if (m_FontSize != 0 && font->GetFontSize() != 0)
            lh = lh * float(std::min(m_FontSize, kLargestFontSize)) / float(font->GetFontSize());
        if (m_PixelSnapping)
            lh = std::floor(lh + 0.5f);
    }
    int low = 0, high = n - 1;
    while (true)
    {
        const int mid = (low + high) / 2;
        const Vector2f c = m_Cursor[mid];
        if (c.y <= ly - lh)
        {
            low = mid + 1;
            if (mid >= high)
                break;
            continue;
        }
        if (c.y > ly)
        {
            high = mid - 1;
            if (low >= mid)
                break;
            continue;
        }
        const Vector2f next = m_Cursor[std::min(mid + 1, n - 1)];
        // When the next cursor is on another line, a far point stands in for it, so a click well
        // past the line's end still picks the last cursor of that line.
        const float right = next.y == c.y ? (c.x + next.x) / 2 : (c.x + 10000) / 2;
        if (lx > right)
        {
            low = mid + 1;
            if (mid >= high)
                break;
            continue;
        }
        const Vector2f prev = m_Cursor[mid > 0 ? mid - 1 : 0];
        const float left = prev.y == c.y ? (c.x + prev.x) / 2 : (c.x - 10000) / 2;
        if (lx >= left)
            return mid;
        high = mid - 1;
        if (low >= mid)
            break;
    }
    // The search ran out between two cursors; high is then the one before the point, or -1 before
    // the first, which becomes 0.
    return std::max(high, 0);
}

void TextMeshGenerator::GarbageCollect()
{
    std::vector<TextMeshGenerator*>& cache = GeneratorCache();
    const int32_t frame = GetTextFrameCount();
    // Walks backwards so that erasing does not shift entries still to be visited. An entry last
    // used in frame 100 survives frame 105 and goes in 106.
    for (size_t k = cache.size(); k-- > 0;)
        if (cache[k]->m_FontGone || int64_t(frame) - cache[k]->m_LastUsedFrame > kGeneratorLifetimeFrames)
        {
            NORVA_DELETE(cache[k], kMemFont);
            cache.erase(cache.begin() + std::ptrdiff_t(k));
        }
}

void TextMeshGenerator::ForgetFont(InstanceID font)
{
    for (TextMeshGenerator* g : GeneratorCache())
        if (g->m_Font == font)
        {
            // Clearing the ID stops a later font that receives the same ID from matching old
            // glyphs.
            g->m_Font = kInstanceIDNone;
            g->m_FontGone = true;
        }
}

void TextMeshGenerator::Flush()
{
    std::vector<TextMeshGenerator*> generators;
    // The list is emptied before any destructor runs, so nothing can find a generator that is
    // being deleted.
    generators.swap(GeneratorCache());
    for (TextMeshGenerator* g : generators)
        NORVA_DELETE(g, kMemFont);
}
} // namespace TextRendering
