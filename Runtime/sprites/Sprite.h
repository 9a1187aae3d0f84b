#pragma once
// Sprite: a rectangle of a 2D texture with the triangles (positions relative
// to the pivot, UVs and 16-bit indices) that draw it. The geometry lives in a
// reference-counted block that render nodes keep while the asset changes or
// goes away; every change copies it first when someone else holds it.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/meshes/IntrusiveList.h"

class Polygon2D;
class SpriteRenderer;
class Texture2D;

// Vertices and indices of a sprite, shared with render nodes.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData() : vertices(kMemDynamicArray), indices(kMemDynamicArray) {}
    // Copies keep the memory labels of the arrays they copy.
    explicit SharedSpriteRenderData(const SharedSpriteRenderData& source);

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;

protected:
    ~SharedSpriteRenderData() override = default;
};

// Bits of SpriteRenderData::settingsRaw.
enum SpriteSettingsBits : uint32_t
{
    kSpritePackedBit = 1,
    kSpritePackingModeRectangleBit = 2,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xF,
};

enum SpritePackingRotation : uint32_t
{
    kSpriteRotationNone = 0,
    kSpriteRotationFlipHorizontal = 1,
    kSpriteRotationFlipVertical = 2,
    kSpriteRotation180 = 3,
    kSpriteRotation90 = 4,
};

struct SpriteRenderData
{
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    // x: pixels per unit along x, y: texture x of the pivot; z, w the same along y.
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    bool uvDirty = true;

    // Creates an empty block when there is none.
    SharedSpriteRenderData* GetSharedData();
    const SharedSpriteRenderData* PeekSharedData() const { return m_SharedData; }
    // Makes the block private before it is changed.
    void UnshareData();
    void GenerateUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    uint32_t GetPackingRotation() const { return (settingsRaw >> kSpritePackingRotationShift) & kSpritePackingRotationMask; }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SharedSpriteRenderData* m_SharedData;
};

class Sprite : public NamedObject
{
    NORVA_DECLARE_OBJECT(Sprite, NamedObject)
    NORVA_DECLARE_TRANSFER(Sprite)
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    // The whole rectangle in world units, offset and mirrored.
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const;
    Vector4f GetPadding() const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // Outline paths in world units relative to the pivot; a negative extrude
    // takes the sprite's own.
    void GenerateOutline(int alphaThreshold, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths, int extrude, float detail);

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

    // Authoring (content builder, tests): the stored fields.
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    void SetExtrude(uint32_t extrude) { m_Extrude = extrude; }
    void SetIsPolygon(bool polygon) { m_IsPolygon = polygon; }
    // A full-rectangle quad: 4 vertices, 2 triangles, textureRect = m_Rect,
    // the pivot taken from m_Pivot.
    void BuildRectGeometry();

    // The renderers that cache a pointer to this sprite.
    List<SpriteRenderer>& GetUsers() { return m_Users; }

private:
    // Stored geometry is checked once read: indices past the vertices or an
    // incomplete triangle clear the indices, so nothing reads out of range.
    void CheckStoredData();

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    Vector2f m_Pivot;
    SpriteRenderData m_RD;
    float m_PixelsToUnits;
    uint32_t m_Extrude;
    bool m_IsPolygon;
    List<SpriteRenderer> m_Users;
};

// Every loaded sprite's UVs are made again before its next draw (the
// texture sizes they were made for changed).
void MarkAllSpriteUVsDirty();

// The sprite's physics outline in its own units, moved by offset, replaces the
// polygon's paths; no sprite leaves the polygon without paths.
void GeneratePolygonFromSprite(Polygon2D& polygon, Sprite* sprite, int alphaTolerance, int holeDetection, const Vector2f& offset,
                               float tolerance);
