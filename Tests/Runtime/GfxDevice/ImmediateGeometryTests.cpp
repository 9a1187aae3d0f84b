/*
 * Feeds vertices through the immediate Begin, Vertex and End calls and inspects the chunk draws
 * that the test device records, then checks the matrix stack by itself. Attributes set between
 * Begin and Vertex are stored with the vertices that follow, and a primitive too long for one
 * chunk goes on in another. The expected numbers rest on a chunk holding 768 vertices for the
 * strip and quad cases.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateGeometry.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Reads the x position, which lies at the start of a vertex. Tests use x as a serial number to see
// which vertex landed where.
float VertexX(const RecordedChunkDraw& d, uint32_t i)
{
    float x;
    std::memcpy(&x, d.vertices.data() + size_t(i) * kImmediateVertexStride, sizeof(x));
    return x;
}
} // namespace

// A strip triangle needs the two vertices before it, so the second chunk repeats them. That makes
// 768 + 234 = 1002 recorded vertices for 1000 submitted ones.
TEST(ImmediateGeometry, LongStripContinuesInSecondChunkWithoutGap)
{
    DrawingTestDevice device;
    device.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();

    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertexCount, 768u);
    EXPECT_EQ(draws[1].vertexCount, 234u);
    // The second chunk starts with the 767th and 768th vertices.
    EXPECT_EQ(VertexX(draws[1], 0), 766.0f);
    EXPECT_EQ(VertexX(draws[1], 1), 767.0f);
    EXPECT_EQ(VertexX(draws[1], 2), 768.0f);
    EXPECT_EQ(VertexX(draws[1], 233), 999.0f);
}

// Quads share no vertices, so nothing is repeated: 768 vertices make 192 quads and the other 32
// make 8. A chunk size that 4 doesn't divide would tear a quad apart.
TEST(ImmediateGeometry, QuadListRestartsOnQuadBoundary)
{
    DrawingTestDevice device;
    GetGraphicsCaps().supportsNativeQuads = true;
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 800; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(GetPrimitiveCount(draws[0].vertexCount, kPrimitiveQuads), 192);
    EXPECT_EQ(GetPrimitiveCount(draws[1].vertexCount, kPrimitiveQuads), 8);
    EXPECT_EQ(VertexX(draws[1], 0), 768.0f);
    GetGraphicsCaps().supportsNativeQuads = false;
}

// The colour is set before Begin and is therefore lost. Set 2 overrides the value given to all
// four sets, while out-of-range sets 4 and -1 change nothing. With no channel mask, seven channels
// are needed: position, normal, colour and four texture coordinates.
TEST(ImmediateGeometry, AttributesLandInTheVertexAndBeginResetsThem)
{
    DrawingTestDevice device;
    device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
    device.ImmediateBegin(kPrimitiveLines, nullptr);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(1.0f, 2.0f, 3.0f);
    device.ImmediateTexCoord(2, 7.0f, 8.0f, 9.0f);
    device.ImmediateTexCoord(4, 100.0f, 100.0f, 100.0f);  // ignored
    device.ImmediateTexCoord(-1, 100.0f, 100.0f, 100.0f); // ignored
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateVertex(4.0f, 5.0f, 6.0f);
    device.ImmediateEnd();

    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 1u);
    ImmediateVertexRecord v;
    std::memcpy(&v, draws[0].vertices.data(), sizeof(v));
    EXPECT_EQ(v.position[2], 3.0f);
    EXPECT_EQ(v.normal[1], 1.0f);
    // Begin reset the colour to white.
    EXPECT_EQ(v.color[0], 1.0f);
    EXPECT_EQ(v.texCoords[0][1], 2.0f);
    EXPECT_EQ(v.texCoords[2][0], 7.0f);
    EXPECT_EQ(v.texCoords[3][2], 3.0f);
    EXPECT_EQ(draws[0].neededChannels, 0x7Fu);
}

TEST(ImmediateGeometry, BeginWhileOpenIsIgnoredAndVerticesOutsideAreDropped)
{
    DrawingTestDevice device;
    device.ImmediateVertex(1.0f, 1.0f, 1.0f); // no primitive open
    const uint32_t positionAndColor = 0x5, positionOnly = 0x1;
    device.ImmediateBegin(kPrimitiveTriangles, &positionAndColor);
    device.ImmediateBegin(kPrimitiveLines, &positionOnly);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    device.ImmediateEnd(); // closed: nothing
    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(draws[0].neededChannels, positionAndColor) << "the open primitive keeps its channel mask";
    EXPECT_EQ(draws[0].vertexCount, 3u);
}

// When no chunk can be had, the vertex and End calls must still be harmless, and no draw is
// recorded.
TEST(ImmediateGeometry, RefusedChunkDropsThePrimitive)
{
    DrawingTestDevice device;
    device.Vbo().refuseChunks = true;
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    EXPECT_TRUE(device.Vbo().draws.empty());
}

TEST(ImmediateGeometry, ShapesDrawCubeAndDodecahedron)
{
    DrawingTestDevice device;
    GetGraphicsCaps().supportsNativeQuads = true;
    device.ImmediateShape(kImmediateShapeCube, 0.0f, 0.0f, 0.0f, 1.0f);
    device.ImmediateShape(kImmediateShapeSphere, 0.0f, 0.0f, 0.0f, 1.0f);
    GetGraphicsCaps().supportsNativeQuads = false;
    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 2u);
    // Six faces of four corners give 24 vertices for the cube. Twelve pentagons cut into three
    // triangles each give 12 * 3 * 3 = 108 for the sphere shape.
    EXPECT_EQ(draws[0].vertexCount, 24u);
    EXPECT_EQ(draws[1].vertexCount, 108u);
    // Every dodecahedron vertex lies on the circumscribed sphere.
    for (uint32_t i = 0; i < 108; ++i)
    {
        ImmediateVertexRecord v;
        std::memcpy(&v, draws[1].vertices.data() + size_t(i) * kImmediateVertexStride, sizeof(v));
        const float r2 = v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2];
        EXPECT_NEAR(r2, 1.258408f * 1.258408f, 1e-3f);
    }

    LogCapture log;
    device.ImmediateShape(2, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));
    EXPECT_EQ(device.Vbo().draws.size(), 2u);
}

// Pop brings back the matrix given to the matching Push, so after pushing a and b the first Pop
// leaves b on top, not a.
TEST(MatrixStack, PushPopRestoresAndLimitsLog)
{
    Matrix4x4f a, b;
    a.SetIdentity();
    a.Get(0, 3) = 1.0f;
    b.SetIdentity();
    b.Get(0, 3) = 2.0f;
    MatrixStack stack;
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    EXPECT_EQ(stack.Top().Get(0, 3), 2.0f);
    stack.Pop();
    EXPECT_EQ(stack.Top().Get(0, 3), 1.0f);

    LogCapture log;
    stack.Pop();
    EXPECT_TRUE(log.Contains("Matrix stack empty"));
    EXPECT_EQ(stack.GetDepth(), 1);

    // The refused Pop left the depth at 1, so 15 pushes fill the 16 levels. One more is logged and
    // leaves the depth unchanged.
    for (int i = 0; i < 15; ++i)
        stack.Push(a);
    EXPECT_FALSE(log.Contains("Matrix stack full depth reached"));
    stack.Push(b);
    EXPECT_TRUE(log.Contains("Matrix stack full depth reached"));
    EXPECT_EQ(stack.GetDepth(), 16);
}
