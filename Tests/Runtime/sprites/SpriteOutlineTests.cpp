// Outline tracing: contours and holes of pixel masks, staircase reduction,
// clean-up, triangulation, and a sprite's outline from its texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteOutline.h"
#include "Tests/Runtime/sprites/SpriteTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// RGBA pixels from rows of text, the first row at the bottom: '#' opaque
// (alpha 255), '=' alpha exactly 200, anything else transparent.
struct Mask
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    explicit Mask(const std::vector<std::string>& rows) : width(int(rows[0].size())), height(int(rows.size())), rgba(size_t(width) * height * 4, 0)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgba[(size_t(y) * width + x) * 4 + 3] = rows[size_t(y)][size_t(x)] == '#' ? 255 : rows[size_t(y)][size_t(x)] == '=' ? 200 : 0;
    }
    Mask(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    void Fill(int x0, int y0, int x1, int y1, uint8_t alpha)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                rgba[(size_t(y) * width + x) * 4 + 3] = alpha;
    }
};

std::string Types(const OutlineGenerator& generator)
{
    std::string types;
    for (const OutlinePath& path : generator.GetPaths())
        types += char(path.type);
    std::sort(types.begin(), types.end());
    return types;
}

// A one-pixel ring around a square hole of the given size.
Mask Ring(int hole)
{
    Mask mask(hole + 2, hole + 2);
    mask.Fill(0, 0, hole + 2, hole + 2, 255);
    mask.Fill(1, 1, hole + 1, hole + 1, 0);
    return mask;
}
} // namespace

TEST(SpriteOutline, ASinglePixelSurvivesOnlyWhenExtruded)
{
    const Mask pixel({"...", ".#.", "..."});
    OutlineGenerator generator;
    generator.Generate(pixel.rgba.data(), pixel.width, pixel.height, 200, 1, 0, 1, 0.0f, 0.0f);
    EXPECT_TRUE(generator.GetPaths().empty());
    generator.Generate(pixel.rgba.data(), pixel.width, pixel.height, 200, 1, 1, 1, 0.0f, 0.0f);
    ASSERT_EQ(1u, generator.GetPaths().size());
    // The five dilated pixels set a plus of corners whose traced outline
    // cuts its four notches diagonally.
    EXPECT_FLOAT_EQ(7.0f, generator.GetPaths()[0].area);
}

TEST(SpriteOutline, HolesAreTracedWhenAskedForAndLargeEnough)
{
    struct Case
    {
        int hole;
        int holeDetection;
        const char* types;
    };
    const Case cases[] = {{6, 1, "+-"}, {6, 0, "+"}, {3, 1, "+"}};
    for (const Case& c : cases)
    {
        const Mask ring = Ring(c.hole);
        OutlineGenerator generator;
        generator.Generate(ring.rgba.data(), ring.width, ring.height, 200, c.holeDetection, 0, 1, 0.0f, 0.0f);
        EXPECT_EQ(std::string(c.types), Types(generator)) << c.hole << " " << c.holeDetection;
    }
    const Mask ring = Ring(6);
    OutlineGenerator generator;
    generator.Generate(ring.rgba.data(), ring.width, ring.height, 200, 1, 0, 1, 0.0f, 0.0f);
    for (const OutlinePath& path : generator.GetPaths())
        if (path.type == OutlinePath::kHole)
        {
            EXPECT_FLOAT_EQ(16.0f, path.area);
        }
}

TEST(SpriteOutline, AlphaEqualToTheToleranceIsNotOpaque)
{
    Mask mask(4, 4);
    mask.Fill(0, 0, 4, 4, 200);
    OutlineGenerator generator;
    generator.Generate(mask.rgba.data(), 4, 4, 200, 1, 0, 1, 0.0f, 0.0f);
    EXPECT_TRUE(generator.GetPaths().empty());
    generator.Generate(mask.rgba.data(), 4, 4, 199, 1, 0, 1, 0.0f, 0.0f);
    EXPECT_EQ(1u, generator.GetPaths().size());
}

TEST(SpriteOutline, AnOpaqueSquareReducesToItsFourCorners)
{
    Mask mask(100, 100);
    mask.Fill(0, 0, 100, 100, 255);
    OutlineGenerator generator;
    generator.Generate(mask.rgba.data(), 100, 100, 200, 1, 0, 1, 0.0f, 0.0f);
    ASSERT_EQ(1u, generator.GetPaths().size());
    std::set<std::pair<float, float>> corners;
    for (const OutlinePoint& p : generator.GetPaths()[0].saved)
        corners.insert({p.x, p.y});
    EXPECT_EQ((std::set<std::pair<float, float>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}), corners);
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_EQ(100.0f, bounds.width);
}

TEST(SpriteOutline, CollinearPointsGoAndASquareTriangulatesIntoTwoTriangles)
{
    dynamic_array<OutlinePath> paths;
    paths.resize_initialized(1);
    const float square[8][2] = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
    for (const auto& s : square)
    {
        OutlinePoint p;
        p.x = s[0];
        p.y = s[1];
        paths[0].points.push_back(p);
    }
    const OutlinePath clean = CopyOutlinePathWithoutCollinearPoints(paths, 0);
    EXPECT_EQ(4u, clean.points.size());

    Mask mask(10, 10);
    mask.Fill(0, 0, 10, 10, 255);
    OutlineGenerator generator;
    generator.Generate(mask.rgba.data(), 10, 10, 200, 1, 0, 1, 0.0f, 0.0f);
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    generator.Triangulate(vertices, indices, 1);
    EXPECT_EQ(4u, vertices.size());
    EXPECT_EQ(6u, indices.size());
}

TEST(SpriteOutline, ABlobIsSimplifiedToFewerPointsThatStayInsideTheArea)
{
    // A disc of radius 30: its staircase outline has many points; collapsing
    // to a quarter of them keeps every point within the traced area (up to
    // the rounding to whole pixels).
    Mask mask(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 900)
                mask.Fill(x, y, x + 1, y + 1, 255);
    OutlineGenerator generator;
    generator.Generate(mask.rgba.data(), 64, 64, 200, 1, 1, 1, 0.75f, 1.0f);
    ASSERT_EQ(1u, generator.GetPaths().size());
    const OutlinePath& path = generator.GetPaths()[0];
    EXPECT_GE(path.points.size(), 5u);
    EXPECT_LT(path.points.size(), path.saved.size());
    for (const OutlinePoint& p : path.points)
    {
        EXPECT_GE(p.x, path.minX - 0.5f);
        EXPECT_LE(p.x, path.maxX + 0.5f);
        EXPECT_GE(p.y, path.minY - 0.5f);
        EXPECT_LE(p.y, path.maxY + 0.5f);
    }
}

TEST(SpriteOutline, TheGridWalkGrowsWithThePixelsNotTheirSquare)
{
    // Noise traces into a great many contours; a search for each that starts
    // over from the first corner walks the grid once per contour (25 and 72
    // cells per corner at these sizes, against about 10).
    for (int side : {256, 512})
    {
        Mask mask(side, side);
        uint32_t state = 12345;
        for (size_t i = 0; i < mask.rgba.size(); i += 4)
        {
            state = state * 1664525u + 1013904223u;
            mask.rgba[i + 3] = uint8_t(state >> 24);
        }
        OutlineGenerator generator;
        generator.Generate(mask.rgba.data(), side, side, 200, 1, 0, 1, 0.0f, 1.0f);
        EXPECT_GT(generator.GetPaths().size(), size_t(side));
        const int64_t corners = int64_t(side + 1) * (side + 1);
        EXPECT_LE(generator.GetGridWork(), 16 * corners) << side;
    }
}

TEST(SpriteOutline, ASpritesOutlineComesFromItsTexturePixelsInWorldUnits)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1, -1));
    std::vector<ColorRGBAf> pixels(32 * 32, ColorRGBAf(0, 0, 0, 0));
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            pixels[size_t(y) * 32 + x] = ColorRGBAf(1, 1, 1, 1);
    texture->SetPixels(0, 0, 32, 32, int(pixels.size()), pixels.data(), 0, 0);
    ScopedObject<Sprite> sprite;
    MakeRectSprite(*sprite, texture.get(), 32, 32, 16);
    dynamic_array<dynamic_array<Vector2f>> paths;
    sprite->GenerateOutline(200, true, paths, 0, 0.25f);
    ASSERT_EQ(1u, paths.size());
    // The 16 x 16 block, extruded by one pixel and pushed out by one more,
    // around the pivot in the middle: about half a unit each way.
    for (const Vector2f& p : paths[0])
    {
        EXPECT_LE(std::fabs(p.x), 0.65f);
        EXPECT_GE(std::fabs(p.x) + std::fabs(p.y), 0.45f);
    }

    // A rectangle reaching outside the texture gives nothing, without a
    // message, also where its sides lie beyond what an int holds.
    const float huge = 3.0e9f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Rectf& rect : {Rectf(-4, 0, 8, 8), Rectf(huge, 0, 8, 8), Rectf(0, huge, 8, 8), Rectf(0, 0, huge, 8), Rectf(0, 0, 8, huge),
                              Rectf(huge, 0, -huge, 8), Rectf(0, -huge, 8, huge), Rectf(-huge, -huge, 8, 8), Rectf(nan, 0, 8, 8)})
    {
        sprite->SetRect(rect);
        paths.clear();
        LogCapture log;
        sprite->GenerateOutline(200, true, paths, 0, 0.25f);
        EXPECT_TRUE(log.Messages().empty()) << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
        EXPECT_TRUE(paths.empty()) << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
    }

    // Pixels that cannot be read are reported.
    ScopedObject<Texture2D> empty;
    ScopedObject<Sprite> unreadable;
    unreadable->GetRenderData().texture = empty.get();
    unreadable->SetRect(Rectf(0, 0, 1, 1));
    LogCapture log;
    unreadable->GenerateOutline(200, true, paths, 0, 0.25f);
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data."));
}

TEST(SpriteOutline, APolygonFromASpriteHoldsItsOutlineMovedByTheOffset)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1));
    std::vector<ColorRGBAf> pixels(16 * 16, ColorRGBAf(0, 0, 0, 0));
    for (int y = 4; y < 12; ++y)
        for (int x = 2; x < 10; ++x)
            pixels[size_t(y) * 16 + x] = ColorRGBAf(1, 1, 1, 1);
    texture->SetPixels(0, 0, 16, 16, int(pixels.size()), pixels.data(), 0, 0);
    ScopedObject<Sprite> sprite;
    MakeRectSprite(*sprite, texture.get(), 16, 16, 8);
    dynamic_array<dynamic_array<Vector2f>> outline;
    sprite->GenerateOutline(200, true, outline, 0, 0.25f);
    ASSERT_EQ(outline.size(), 1u);

    for (const Vector2f offset : {Vector2f(0, 0), Vector2f(10, -3)})
    {
        Polygon2D polygon;
        GeneratePolygonFromSprite(polygon, sprite.get(), 200, 1, offset, 0.25f);
        ASSERT_EQ(polygon.GetPathCount(), 1u);
        ASSERT_EQ(polygon.GetPath(0).size(), outline[0].size());
        for (size_t i = 0; i < outline[0].size(); ++i)
            EXPECT_EQ(polygon.GetPath(0)[i], Vector2f(outline[0][i].x + offset.x, outline[0][i].y + offset.y));
    }

    // No sprite, or a sprite whose rectangle leaves its texture, gives no
    // paths: the default square is not kept.
    Polygon2D none;
    GeneratePolygonFromSprite(none, nullptr, 200, 1, Vector2f(0, 0), 0.25f);
    EXPECT_EQ(none.GetPathCount(), 0u);
    sprite->SetRect(Rectf(0, 0, 3.0e9f, 16));
    Polygon2D outside;
    GeneratePolygonFromSprite(outside, sprite.get(), 200, 1, Vector2f(1, 1), 0.25f);
    EXPECT_EQ(outside.GetPathCount(), 0u);
}
