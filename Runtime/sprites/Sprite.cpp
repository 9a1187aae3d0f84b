/*
 * Holds a sprite's data, its mesh and texture mapping, and derives bounds, UV rectangles and
 * outlines from them. The mesh arrays sit in a reference-counted block that several render data
 * objects can hold, so code about to change them calls UnshareData first. Loading runs through
 * Transfer, which reads the fields and then checks them, and on to AwakeAfterLoad, which rebuilds
 * the UVs. BuildRectGeometry makes a plain quad instead and leaves its UVs to a later GenerateUVs.
 * Outlines come from the triangles for polygon sprites and from texture pixels for the others.
 */
#include "Runtime/sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sparsehash/dense_hash_map>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/sprites/SpriteOutline.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/textures/Texture2D.h"

// Positions only; the UVs are rebuilt when the sprite wakes. Version 1 data
// also carried the UVs, which the converting reader still takes.
template<>
struct SerializeTraits<SpriteVertex>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    static void Transfer(SpriteVertex& v, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The position passes through a local vector, so a read has to copy it back into the
        // vertex, while a write leaves the vertex untouched.
        Vector3f pos(v.position[0], v.position[1], v.position[2]);
        transfer.Transfer(pos, "pos", kMetaAABBVector);
        if constexpr (TransferFunction::kIsReading)
        {
            v.position[0] = pos.x;
            v.position[1] = pos.y;
            v.position[2] = pos.z;
        }
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                Vector2f uv(v.uv[0], v.uv[1]);
                transfer.Transfer(uv, "uv", kMetaAABBVector);
                v.uv[0] = uv.x;
                v.uv[1] = uv.y;
            }
        }
    }
};

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Sprite)
NORVA_IMPLEMENT_OBJECT_FACTORY(Sprite)

namespace
{
// A rectangle stored with node version 2.
struct StoredSpriteRect
{
    // A reference, so reading through this wrapper fills the caller's rectangle directly.
    Rectf& rect;
    // Reports the plain rectangle's type name, so that the wrapper does not show up as a type of
    // its own in the data.
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        SerializeTraits<Rectf>::Transfer(rect, transfer);
    }
};

template<class TransferFunction>
void TransferRect(TransferFunction& transfer, Rectf& rect, const char* name)
{
    StoredSpriteRect stored{rect};
    transfer.Transfer(stored, name);
}

constexpr float kDefaultPixelsToUnits = 100.0f;
} // namespace

// The base is default-constructed rather than copied, so the new block starts with its own
// reference count instead of the source's. Both arrays keep the source's memory labels.
SharedSpriteRenderData::SharedSpriteRenderData(const SharedSpriteRenderData& source)
    : ThreadSharedObject(), vertices(source.vertices.get_memory_label()), indices(source.indices.get_memory_label())
{
    vertices.assign(source.vertices.begin(), source.vertices.end());
    indices.assign(source.indices.begin(), source.indices.end());
}

SpriteRenderData::SpriteRenderData() : m_SharedData(NORVA_NEW(SharedSpriteRenderData, kMemSprites)()) {}

SpriteRenderData::~SpriteRenderData()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemSprites);
}

SharedSpriteRenderData* SpriteRenderData::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
    return m_SharedData;
}

// Gives this object a block it alone holds. A count of 1 means that is already so; a null block is
// left for GetSharedData to create. The copy is taken before the release, because that release may
// be the last one if other holders let go meanwhile.
void SpriteRenderData::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = NORVA_NEW(SharedSpriteRenderData, kMemSprites)(*m_SharedData);
    m_SharedData->Release(kMemSprites);
    m_SharedData = copy;
}

// Maps each vertex position to texels with uvTransform (x and z scale, y and w offset), then
// divides by the texture size. Without a texture it returns with uvDirty still set, so a later
// call tries again.
void SpriteRenderData::GenerateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!uvDirty && !force)
        return;
    Texture2D* tex = texture;
    if (tex == nullptr)
        return;
    UnshareData();
    SharedSpriteRenderData& data = *GetSharedData();
    const float W = float(tex->GetGPUWidth());
    const float H = float(tex->GetGPUHeight());
    const Rectf& tr = textureRect;
    const Vector2f& to = textureRectOffset;
    const Vector4f& t = uvTransform;
    // The right edge of the packed area in texels, with the left edge one textureRect width before
    // it. For a quad from BuildRectGeometry the pivot terms cancel: x 10 and width 20 give rx 30
    // and lx 10.
    const float rx = to.x + tr.width + t.y - rect.width * pivot.x;
    const float lx = rx - tr.width;
    const float uR = rx / W, uL = lx / W;
    const float ty = to.y + tr.height + t.w - rect.height * pivot.y;
    const float by = ty - tr.height;
    const float vT = ty / H, vB = by / H;
    const uint32_t rotation = GetPackingRotation();
    for (SpriteVertex& v : data.vertices)
    {
        const float x = v.position[0], y = v.position[1];
        const float u = (x * t.x + t.y) / W;
        const float w = (y * t.z + t.w) / H;
        switch (rotation)
        {
            case kSpriteRotationNone: v.uv[0] = u; v.uv[1] = w; break;
            // Flips mirror within the packed area, not the whole texture: with uL 0.1 and uR 0.3,
            // a u of 0.15 becomes 0.25.
            case kSpriteRotationFlipHorizontal: v.uv[0] = uL + uR - u; v.uv[1] = w; break;
            case kSpriteRotationFlipVertical: v.uv[0] = u; v.uv[1] = vB + vT - w; break;
            case kSpriteRotation180: v.uv[0] = uL + uR - u; v.uv[1] = vB + vT - w; break;
            // A quarter turn swaps the axes: u is computed from the vertex's y and v from its x,
            // each with the scale and offset of the texture axis it lands on.
            case kSpriteRotation90: v.uv[0] = (y * t.x + t.y) / W; v.uv[1] = (x * t.z + t.w) / H; break;
            default: break;
        }
    }
    uvDirty = false;
}

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Arrays are read and written through a copy nobody else holds.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
        UnshareData();
    // Taken after the unsharing above, which may have replaced the block; a reference fetched
    // earlier could point at the old one.
    SharedSpriteRenderData& data = *GetSharedData();
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    // The indices are 16-bit, so an odd number of them would leave the following floats
    // misaligned.
    transfer.Align();
    TransferRect(transfer, textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", kMetaAABBVector);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", kMetaAABBVector);
}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Rect(), m_Offset(0, 0), m_Border(0, 0, 0, 0), m_Pivot(0, 0), m_PixelsToUnits(kDefaultPixelsToUnits),
      m_Extrude(0), m_IsPolygon(false)
{
}

Sprite::~Sprite()
{
    m_Users.clear();
}

// Detaches every renderer still listed as a user. Each node is unlinked before its owner is told,
// so the loop moves on to a new first node each time, even for a node without an owner.
void Sprite::CleanupBeforeDestroy()
{
    while (ListNode<SpriteRenderer>* node = m_Users.first())
    {
        node->RemoveFromList();
        if (SpriteRenderer* renderer = node->GetOwner())
            renderer->ForgetCachedSprite();
    }
    Super::CleanupBeforeDestroy();
}

// The rebuild is not forced: UVs are recomputed only if uvDirty is set and a texture is present.
void Sprite::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    m_RD.GenerateUVs(false, m_Pivot, m_Rect);
}

// Repairs values that later code divides by or indexes with. It edits the mesh block in place,
// which relies on the read of m_RD just before having unshared it.
void Sprite::CheckStoredData()
{
    // Written as a negated comparison so that NaN is caught along with zero and negatives; the
    // second test catches infinity.
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
    {
        ErrorStringObject(Format("Sprite '%s' has %g pixels per unit; %g is used instead.", GetName(), double(m_PixelsToUnits),
                                 double(kDefaultPixelsToUnits)),
                          GetInstanceID());
        m_PixelsToUnits = kDefaultPixelsToUnits;
    }
    SharedSpriteRenderData& data = *m_RD.GetSharedData();
    const size_t vertexCount = data.vertices.size();
    // A 16-bit index reaches at most 65535, so a mesh with indices may have up to 0x10000
    // vertices. With 4 vertices, the indices 0, 1, 4 fail because 4 is out of range. Only the
    // indices are dropped; the vertices stay.
    bool bad = data.indices.size() % 3 != 0 || (vertexCount > 0x10000 && !data.indices.empty());
    for (size_t i = 0; i < data.indices.size() && !bad; ++i)
        bad = data.indices[i] >= vertexCount;
    if (bad)
    {
        ErrorStringObject(Format("Sprite '%s' has %zu indices that do not make whole triangles of its %zu vertices; it draws nothing.",
                                 GetName(), data.indices.size(), vertexCount),
                          GetInstanceID());
        data.indices.clear();
    }
}

// Replaces the mesh with a quad around the pivot, in units. A 200 x 100 rectangle with pivot 0.5,
// 0.5 at 100 pixels per unit spans -1 to 1 across and -0.5 to 0.5 up. m_Rect, m_Pivot and a
// non-zero m_PixelsToUnits must be set beforehand.
void Sprite::BuildRectGeometry()
{
    m_RD.UnshareData();
    SharedSpriteRenderData& data = *m_RD.GetSharedData();
    const float p = m_PixelsToUnits;
    const float left = -m_Rect.width * m_Pivot.x / p, right = m_Rect.width * (1.0f - m_Pivot.x) / p;
    const float bottom = -m_Rect.height * m_Pivot.y / p, top = m_Rect.height * (1.0f - m_Pivot.y) / p;
    data.vertices.resize_initialized(4);
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i)
        data.vertices[size_t(i)] = SpriteVertex{{corners[i][0], corners[i][1], 0.0f}, {0.0f, 0.0f}};
    // Two triangles sharing the diagonal from top left (0) to bottom right (3).
    static const uint16_t kIndices[6] = {0, 1, 3, 3, 2, 0};
    data.indices.assign(kIndices, kIndices + 6);
    m_RD.textureRect = m_Rect;
    m_RD.textureRectOffset = Vector2f(0, 0);
    // Undoes the pivot shift and the unit scale: the left corner, -width * pivot / p, times p plus
    // this offset gives exactly m_Rect.x.
    m_RD.uvTransform = Vector4f(p, m_Rect.x + m_Rect.width * m_Pivot.x, p, m_Rect.y + m_Rect.height * m_Pivot.y);
    m_Offset = Vector2f(m_Rect.width * (m_Pivot.x - 0.5f), m_Rect.height * (m_Pivot.y - 0.5f));
    m_RD.uvDirty = true;
}

// Only marks the sprites; the UVs change when GenerateUVs next runs on each of them.
void MarkAllSpriteUVsDirty()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Sprite>(), sprites, false);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->GetRenderData().uvDirty = true;
}

// m_Offset is the pivot's distance from the centre in pixels. At 100 pixels per unit, width 200
// with pivot 0 has m_Offset.x -100, so the box runs from 0 to 2 before the offset is added.
AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width, h = m_Rect.height;
    float left = -w / p * 0.5f - m_Offset.x / p + offset.x;
    float right = w / p * 0.5f - m_Offset.x / p + offset.x;
    float bottom = -h / p * 0.5f - m_Offset.y / p + offset.y;
    float top = h / p * 0.5f - m_Offset.y / p + offset.y;
    // Mirrors about the origin after the offset was added, so the offset is mirrored too: 0 to 2
    // becomes -2 to 0. The edges swap roles to keep left below right.
    if (flipX)
    {
        const float l = left;
        left = -right;
        right = -l;
    }
    if (flipY)
    {
        const float b = bottom;
        bottom = -top;
        top = -b;
    }
    MinMaxAABB box;
    box.Encapsulate(Vector3f(left, bottom, 0.1f));
    box.Encapsulate(Vector3f(right, top, -0.1f));
    return AABB(box.GetCenter(), box.GetExtent());
}

// Left, bottom, right and top margins between the full rectangle and the trimmed texture area. A
// width of 100 with offset 10 and trimmed width 70 gives 10 on the left and 20 on the right.
Vector4f Sprite::GetPadding() const
{
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    return Vector4f(to.x, to.y, m_Rect.width - (to.x + tr.width), m_Rect.height - (to.y + tr.height));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* tex = m_RD.texture;
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f s = tex->GetUnscaledTexelSize();
    const Rectf& tr = m_RD.textureRect;
    return Vector4f(s.x * tr.x, s.y * tr.y, s.x * (tr.x + tr.width), s.y * (tr.y + tr.height));
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* tex = m_RD.texture;
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f s = tex->GetUnscaledTexelSize();
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    const Vector4f pad = GetPadding();
    const Vector4f& b = m_Border;
    // Borders are measured from the full rectangle but the texture holds only the trimmed area, so
    // the padding is taken off each border. With tr.x 50, a left border of 12 and padding 4, the
    // inner edge is at texel 58.
    return Vector4f(s.x * (tr.x + b.x - to.x), s.y * (tr.y + b.y - to.y), s.x * (tr.x + tr.width - (b.z - pad.z)),
                    s.y * (tr.y + tr.height - (b.w - pad.w)));
}

namespace
{
struct Edge
{
    uint32_t a, b;
};
struct EdgeHash
{
    // Both directions of an edge must hash alike to match EdgeEqual: 1-3 and 3-1 both give 3 | (1
    // << 16). The halves cannot overlap, as vertex indices are 16-bit.
    size_t operator()(const Edge& e) const { return size_t(uint32_t(std::max(e.a, e.b) | (std::min(e.a, e.b) << 16))); }
};
struct EdgeEqual
{
    bool operator()(const Edge& x, const Edge& y) const { return (x.a == y.a && x.b == y.b) || (x.a == y.b && x.b == y.a); }
};

// The boundary of a triangle mesh: edges used by one triangle only, chained
// end to start where they meet, as one path.
void PolygonOutline(const SharedSpriteRenderData& data, dynamic_array<dynamic_array<Vector2f>>& paths)
{
    google::dense_hash_map<Edge, uint32_t, EdgeHash, EdgeEqual> counts(32);
    // No real edge can equal the empty key, since indices end at 0xFFFF.
    counts.set_empty_key(Edge{0xFFFFFFFFu, 0xFFFFFFFFu});
    const size_t triangles = data.indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t)
    {
        const uint16_t* tri = data.indices.data() + t * 3;
        // Edges keep their triangle's winding. An edge used once therefore stays directed as its
        // only triangle has it, which the chaining by start and end below depends on.
        const Edge edges[3] = {{tri[0], tri[1]}, {tri[1], tri[2]}, {tri[2], tri[0]}};
        for (const Edge& e : edges)
        {
            auto found = counts.find(e);
            if (found != counts.end())
                ++found->second;
            else
                counts.insert(std::make_pair(e, 1u));
        }
    }
    dynamic_array<Edge> boundary(kMemTempAlloc);
    for (const auto& entry : counts)
        if (entry.second == 1)
            boundary.push_back(entry.first);
    // The hash map yields edges in no useful order, so each position takes an edge starting where
    // the previous one ends. The quad 0, 1, 3, 3, 2, 0 loses its shared edge 0-3 and can chain as
    // 0-1, 1-3, 3-2, 2-0.
    const size_t n = boundary.size();
    for (size_t k = 1; k < n; ++k)
        for (size_t j = k; j < n; ++j)
            if (boundary[j].a == boundary[k - 1].b)
            {
                std::swap(boundary[j], boundary[k]);
                break;
            }
    paths.resize_initialized(1);
    dynamic_array<Vector2f>& path = paths[0];
    path.clear();
    path.reserve(n);
    for (const Edge& e : boundary)
    {
        // Indices were checked against the vertices when read; a sprite
        // built in memory may still be out of step.
        if (e.a >= data.vertices.size())
            continue;
        const SpriteVertex& v = data.vertices[e.a];
        path.push_back(Vector2f(v.position[0], v.position[1]));
    }
}
} // namespace

// Fills paths with outlines in units around the pivot. A negative extrude means the sprite's own
// value. The early returns for a missing texture, an unusable rectangle or unreadable pixels leave
// paths as passed in.
void Sprite::GenerateOutline(int alphaThreshold, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths, int extrude, float detail)
{
    if (extrude < 0)
        extrude = int(std::min<uint32_t>(m_Extrude, 32));
    if (m_IsPolygon)
    {
        SharedSpriteRenderData* data = m_RD.GetSharedData();
        // Holds the block for the length of the walk, so another holder's release cannot free it.
        data->Retain();
        PolygonOutline(*data, paths);
        data->Release(kMemSprites);
        return;
    }
    Texture2D* tex = m_RD.texture;
    if (tex == nullptr)
        return;
    const int wd = tex->GetDataWidth(), hd = tex->GetDataHeight();
    if (!std::isfinite(m_Rect.x) || !std::isfinite(m_Rect.y) || !std::isfinite(m_Rect.width) || !std::isfinite(m_Rect.height))
        return;
    // A stored rectangle can hold any float: it is checked against the
    // texture before it becomes pixel positions.
    const double left = std::floor(double(m_Rect.x)), bottom = std::floor(double(m_Rect.y));
    const double right = std::ceil(double(m_Rect.x) + m_Rect.width), top = std::ceil(double(m_Rect.y) + m_Rect.height);
    // Rounding up may pass the texture's edge by one, which is allowed here and clamped below: x
    // 0.5 with width 64 on a 64-pixel texture gives 65, then 64. Comparing as doubles keeps values
    // too large for an int away from the casts.
    if (left < 0 || bottom < 0 || left > double(wd) || bottom > double(hd) || right < 0 || top < 0 || top > double(hd) + 1 ||
        right > double(wd) + 1)
        return;
    const int x0 = int(left), y0 = int(bottom);
    int x1 = int(right), y1 = int(top);
    x1 = std::min(x1, wd);
    y1 = std::min(y1, hd);
    const int cw = x1 - x0, ch = y1 - y0;
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    if (!pixels.resize_initialized(size_t(wd) * size_t(hd)) || !tex->GetPixels32ForSprite(0, pixels.data(), int(pixels.size())))
    {
        ErrorStringObject("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?",
                          GetInstanceID());
        return;
    }
    if (cw <= 0 || ch <= 0)
        return;
    dynamic_array<uint8_t> block(kMemTempAlloc);
    if (!block.resize_initialized(size_t(cw) * size_t(ch) * 4))
        return;
    // Cuts the sprite's rows out of the full texture. With wd 8, x0 2 and y0 1, the first row
    // starts at pixel 10.
    for (int row = 0; row < ch; ++row)
        std::memcpy(block.data() + size_t(row) * size_t(cw) * 4, pixels.data() + size_t(y0 + row) * size_t(wd) + size_t(x0), size_t(cw) * 4);
    const int traceExtrude = extrude == 0 ? 1 : std::min(extrude, 32);
    // Detail is inverted for the generator: 0.25 becomes 0.75, and 1 or more becomes 0. A negative
    // value passes through unchanged.
    const float traceDetail = detail >= 0.0f ? 1.0f - std::min(detail, 1.0f) : detail;
    OutlineGenerator generator;
    generator.Generate(block.data(), cw, ch, alphaThreshold, holeDetection ? 1 : 0, traceExtrude, 1, traceDetail, 1.0f);
    // For a rectangle on whole pixels, f and g are the pivot's position within the block: width 20
    // with pivot 0 has m_Offset.x -10, so f is 0.
    const float f = float(cw) / 2.0f + m_Offset.x - (m_Rect.x - float(x0));
    const float g = float(ch) / 2.0f + m_Offset.y - (m_Rect.y - float(y0));
    const dynamic_array<OutlinePath>& traced = generator.GetPaths();
    // Without room for the paths the sprite gets no outline.
    if (!paths.resize_initialized(traced.size()))
    {
        paths.clear();
        return;
    }
    for (size_t i = 0; i < traced.size(); ++i)
    {
        dynamic_array<Vector2f>& path = paths[i];
        path.clear();
        for (const OutlinePoint& point : traced[i].points)
            path.push_back(Vector2f((point.x - f) / m_PixelsToUnits, (point.y - g) / m_PixelsToUnits));
    }
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferRect(transfer, m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", kMetaAABBVector);
    transfer.Transfer(m_Border, "m_Border", kMetaAABBVector);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot", kMetaAABBVector);
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    // Runs last, since the check needs both the pixel scale and the mesh already read.
    if constexpr (TransferFunction::kIsReading)
        CheckStoredData();
}

NORVA_IMPLEMENT_TRANSFER(Sprite)

void GeneratePolygonFromSprite(Polygon2D& polygon, Sprite* sprite, int alphaTolerance, int holeDetection, const Vector2f& offset,
                               float tolerance)
{
    // Cleared before the null test, so a null sprite leaves an empty polygon rather than the
    // previous shape.
    polygon.Clear();
    if (sprite == nullptr)
        return;
    // The physics outline follows the pixels exactly: no extrusion.
    dynamic_array<Polygon2D::Path> paths;
    sprite->GenerateOutline(alphaTolerance, holeDetection != 0, paths, 0, tolerance);
    polygon.SetPathCount(static_cast<int>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        for (Vector2f& p : paths[i])
            p = Vector2f(p.x + offset.x, p.y + offset.y);
        polygon.SetPath(static_cast<int>(i), paths[i]);
    }
}
