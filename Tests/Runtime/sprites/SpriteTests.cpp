// Sprites: bounds, UVs, stored form and its checks, polygon outlines.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/sprites/Sprite.h"
#include "Runtime/textures/Texture.h"
#include "Tests/Runtime/sprites/SpriteTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Checks sprites on their own: bounds, UV generation, storing and reading back, and outlines. A
// sprite's vertices and indices live in reference counted data that render nodes may also hold, so
// the tests take a reference to stand in for a node and check that the sprite moves to a fresh
// copy before writing. UVs are derived from positions, pivot, rect and texture and are not stored,
// and a dirty flag tells whether they must be made again.
SharedSpriteRenderData& Data(Sprite& sprite)
{
    return *sprite.GetRenderData().GetSharedData();
}

// Replaces vertices and indices in place, in whatever data the sprite has now, with UVs at zero.
// It makes no copy, so a test must call it before taking its own reference, or the held data would
// change too.
void SetGeometry(Sprite& sprite, const std::vector<std::array<float, 3>>& positions, const std::vector<uint16_t>& indices)
{
    SharedSpriteRenderData& data = Data(sprite);
    data.vertices.clear();
    for (const auto& p : positions)
        data.vertices.push_back(SpriteVertex{{p[0], p[1], p[2]}, {0, 0}});
    data.indices.assign(indices.data(), indices.data() + indices.size());
}
} // namespace

TEST(Sprite, BoundsCoverTheWholeRectInWorldUnits)
{
    ScopedObject<Sprite> sprite;
    sprite->SetRect(Rectf(0, 0, 200, 100));
    sprite->SetPixelsToUnits(100);
    const AABB box = sprite->GetBounds(Vector2f(0, 0), false, false);
    EXPECT_EQ(Vector3f(0, 0, 0), box.m_Center);
    // The extent is half the size: 200 pixels at 100 per unit are 2 units, so 1. The depth of 0.1
    // does not come from the rect.
    EXPECT_EQ(Vector3f(1, 0.5f, 0.1f), box.m_Extent);
    // A centred box is its own mirror image.
    EXPECT_EQ(Vector3f(0, 0, 0), sprite->GetBounds(Vector2f(0, 0), true, true).m_Center);
    sprite->SetOffset(Vector2f(30, 0));
    // The box moves against the offset, 30 / 100 to the left, and mirroring x negates its centre.
    EXPECT_FLOAT_EQ(-0.3f, sprite->GetBounds(Vector2f(0, 0), false, false).m_Center.x);
    EXPECT_FLOAT_EQ(0.3f, sprite->GetBounds(Vector2f(0, 0), true, false).m_Center.x);
}

TEST(Sprite, UVsFollowThePackingRotation)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatRGBA32, 0, 1, -1));
    ScopedObject<Sprite> sprite;
    MakeRectSprite(*sprite, texture.get(), 128, 64);
    SharedSpriteRenderData& data = Data(*sprite);
    // Top-left corner (-0.64, 0.32) with the pivot at pixel (64, 32).
    EXPECT_FLOAT_EQ(0.0f, data.vertices[0].uv[0]);
    EXPECT_FLOAT_EQ(0.5f, data.vertices[0].uv[1]);
    EXPECT_FLOAT_EQ(0.5f, data.vertices[3].uv[0]);
    EXPECT_FALSE(sprite->GetRenderData().uvDirty);

    // Rotated by 90 degrees: u comes from y, v from x.
    sprite->GetRenderData().settingsRaw = kSpriteRotation90 << kSpritePackingRotationShift;
    // The UVs are already up to date at this point, so the call passes true to have them made
    // again under the new rotation.
    sprite->GetRenderData().GenerateUVs(true, sprite->GetPivot(), sprite->GetRect());
    const SpriteVertex& v = Data(*sprite).vertices[0];
    // For the corner (-0.64, 0.32) this is u = (32 + 64) / 256 = 0.375 and v = (-64 + 32) / 128 =
    // -0.25. The pivot's pixels are not swapped along with the axes.
    EXPECT_FLOAT_EQ((v.position[1] * 100 + 64) / 256, v.uv[0]);
    EXPECT_FLOAT_EQ((v.position[0] * 100 + 32) / 128, v.uv[1]);
}

TEST(Sprite, WithoutItsTextureTheUVsStayZeroAndDirty)
{
    ScopedObject<Sprite> sprite;
    sprite->SetRect(Rectf(0, 0, 10, 10));
    sprite->BuildRectGeometry();
    sprite->AwakeAfterLoad(4);
    // The flag stays set so that the UVs can still be made once a texture is there. Until then the
    // outer UV is the whole texture.
    EXPECT_TRUE(sprite->GetRenderData().uvDirty);
    for (const SpriteVertex& v : Data(*sprite).vertices)
        EXPECT_EQ(0.0f, v.uv[0] + v.uv[1]);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite->GetOuterUV());
}

TEST(Sprite, UVGenerationWritesAFreshCopyWhileANodeHoldsTheOldOne)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    ScopedObject<Sprite> sprite;
    MakeRectSprite(*sprite, texture.get(), 32, 32);
    SharedSpriteRenderData* held = sprite->GetRenderData().GetSharedData();
    // With a second reference the data counts as shared, so generating UVs must not write into it:
    // a node may be drawing from it.
    held->Retain();
    const float before = held->vertices[0].uv[0];
    sprite->GetRenderData().settingsRaw = kSpriteRotationFlipHorizontal << kSpritePackingRotationShift;
    sprite->GetRenderData().GenerateUVs(true, sprite->GetPivot(), sprite->GetRect());
    EXPECT_NE(held, sprite->GetRenderData().GetSharedData());
    EXPECT_EQ(before, held->vertices[0].uv[0]);
    EXPECT_NE(before, Data(*sprite).vertices[0].uv[0]);
    // The sprite has moved to its own copy, so this gives back the last reference to the old data.
    held->Release(kMemSprites);
}

TEST(Sprite, StoredFormRoundTripsWithoutUVsAndPadsOddIndexCounts)
{
    ScopedObject<Sprite> sprite, back;
    sprite->SetName("S");
    sprite->SetRect(Rectf(1, 2, 30, 40));
    sprite->SetPixelsToUnits(50);
    sprite->SetExtrude(3);
    // Three indices stored with an odd count: two padding bytes follow.
    SetGeometry(*sprite, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 1, 2});
    // A nonzero UV, so the zero read back below proves that UVs are left out of the stored form.
    Data(*sprite).vertices[0].uv[0] = 0.75f;
    sprite->GetRenderData().settingsRaw = 0xABCD0001u;
    const Bytes bytes = WriteObject(*sprite);
    // Name "S" (4 + 1 + 3 padding), 16 + 8 + 16 + 4 + 8 + 4 + 1 + 3, two
    // references, 3 vertices, 3 indices and 2 padding bytes, 16 + 8 + 4 + 16.
    const size_t indicesAt = 8 + 60 + 24 + 4 + 36;
    ASSERT_EQ(indicesAt + 4 + 6 + 2 + 44, bytes.size());
    EXPECT_EQ(3u, ReadU32(bytes, indicesAt));
    // The count takes 4 bytes and the three indices 6, so the padding is at offsets 10 and 11 and
    // brings the next field to a multiple of four.
    EXPECT_EQ(0, bytes[indicesAt + 10]);
    EXPECT_EQ(0, bytes[indicesAt + 11]);
    ReadStored(bytes, *back);
    EXPECT_EQ(Rectf(1, 2, 30, 40).width, back->GetRect().width);
    EXPECT_EQ(50.0f, back->GetPixelsToUnits());
    EXPECT_EQ(3u, back->GetExtrude());
    EXPECT_EQ(0xABCD0001u, back->GetRenderData().settingsRaw);
    ASSERT_EQ(3u, Data(*back).vertices.size());
    EXPECT_EQ(7.0f, Data(*back).vertices[2].position[0]);
    EXPECT_EQ(0.0f, Data(*back).vertices[0].uv[0]);
    EXPECT_EQ(3u, Data(*back).indices.size());
}

TEST(Sprite, StoredDataThatCannotBeDrawnIsRefused)
{
    struct Case
    {
        float pixelsPerUnit;
        std::vector<uint16_t> indices;
        size_t indicesKept;
        const char* message;
    };
    // Index 3 is out of range for three vertices, and two indices do not make a triangle; both
    // lose all their indices. A pixels per unit value that is zero or negative is replaced, and
    // the geometry is kept.
    const Case cases[] = {
        {100, {0, 1, 3}, 0, "indices that do not make whole triangles of its 3 vertices"},
        {100, {0, 1}, 0, "has 2 indices"},
        {0, {0, 1, 2}, 3, "has 0 pixels per unit; 100 is used instead"},
        {-5, {0, 1, 2}, 3, "has -5 pixels per unit"},
    };
    for (const Case& c : cases)
    {
        ScopedObject<Sprite> sprite, back;
        sprite->SetPixelsToUnits(c.pixelsPerUnit);
        SetGeometry(*sprite, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, c.indices);
        const Bytes bytes = WriteObject(*sprite);
        // Starts after the writing, so it catches only what reading logs.
        LogCapture log;
        ReadStored(bytes, *back);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(c.indicesKept, Data(*back).indices.size()) << c.message;
        EXPECT_EQ(c.pixelsPerUnit > 0 ? c.pixelsPerUnit : 100.0f, back->GetPixelsToUnits());
        // Bounds divide by the pixels per unit, so a zero that got through would make the extent
        // infinite.
        EXPECT_TRUE(std::isfinite(back->GetBounds(Vector2f(0, 0), false, false).m_Extent.x));
    }
}

TEST(Sprite, ReadingIntoASpriteANodeHoldsLeavesTheNodesCopy)
{
    ScopedObject<Sprite> sprite, back;
    SetGeometry(*sprite, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    const Bytes bytes = WriteObject(*sprite);
    // One vertex here against three in the stored form, so the counts below tell which data each
    // side has.
    SetGeometry(*back, {{5, 5, 5}}, {});
    SharedSpriteRenderData* held = back->GetRenderData().GetSharedData();
    held->Retain();
    ReadStored(bytes, *back);
    EXPECT_EQ(1u, held->vertices.size());
    EXPECT_EQ(3u, Data(*back).vertices.size());
    held->Release(kMemSprites);
}

TEST(Sprite, APolygonWithTwoIslandsGivesOnePath)
{
    ScopedObject<Sprite> sprite;
    sprite->SetIsPolygon(true);
    // Two separate triangles.
    SetGeometry(*sprite, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}}, {0, 1, 2, 3, 4, 5});
    dynamic_array<dynamic_array<Vector2f>> paths;
    sprite->GenerateOutline(200, true, paths, 0, 0.25f);
    ASSERT_EQ(1u, paths.size());
    ASSERT_EQ(6u, paths[0].size());
    // Each island's three corners follow one another before the path jumps.
    int jumps = 0;
    // Within a triangle x changes by at most 1, and between the two by at least 4, so a step of
    // more than 2 is a move from one island to the other.
    for (size_t i = 1; i < paths[0].size(); ++i)
        jumps += std::abs(paths[0][i].x - paths[0][i - 1].x) > 2.0f ? 1 : 0;
    EXPECT_EQ(1, jumps);
}

TEST(Sprite, ReloadingTexturesMakesEverySpritesUVsStale)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    ScopedObject<Sprite> sprite;
    MakeRectSprite(*sprite, texture.get(), 32, 32);
    // The UVs must be up to date first, or the check after the reload would prove nothing.
    ASSERT_FALSE(sprite->GetRenderData().uvDirty);
    ReloadAllTextures(false, false, false);
    EXPECT_TRUE(sprite->GetRenderData().uvDirty);
}
