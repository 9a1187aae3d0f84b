// Meshes of the engine uploaded through the OpenGL ES device as the main
// device and drawn sub-mesh by sub-mesh from their own buffers.
#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/meshes/Mesh.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
using RGBA = std::array<uint8_t, 4>;
} // namespace

class MeshGLESTest : public GLESMainDeviceTest
{
protected:
    void TearDown() override
    {
        if (m_Mesh != nullptr)
            DestroyObject(m_Mesh);
        GLESMainDeviceTest::TearDown();
    }
    Mesh* NewMesh()
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        return m_Mesh;
    }
    // Draws one sub-mesh of the mesh with the colour program.
    void DrawSubMesh(GlslGpuProgramGLES* program, const GpuProgramParameters* params, uint32_t subMesh)
    {
        MeshBuffers buffers;
        ASSERT_TRUE(m_Mesh->GetMeshBuffers(buffers, program->GetChannelMask(), nullptr, false));
        const SubMeshDrawRange range = m_Mesh->GetSubMeshDrawRange(subMesh, false);
        UseProgram(program, params, ValueStream().EndSection().Textures({}).Finish());
        Device().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, program->GetChannelMask());
    }
    Mesh* m_Mesh = nullptr;
};

// Two sub-meshes over one vertex buffer: the lower-left half green and the
// upper-right half red, each drawn alone from its own index range.
TEST_F(MeshGLESTest, SubMeshesDrawTheirOwnRangesOfTheUploadedBuffers)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[6] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const ColorRGBA32 green(0, 255, 0, 255), red(255, 0, 0, 255);
    const ColorRGBA32 colors[6] = {green, green, green, red, red, red};
    ASSERT_TRUE(mesh->SetVertices(positions, 6));
    mesh->SetColors32(colors, 6);
    mesh->SetSubMeshCount(2, false);
    const uint32_t lower[3] = {0, 1, 2}, upper[3] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetTriangles(lower, 3, 0, true));
    ASSERT_TRUE(mesh->SetTriangles(upper, 3, 1, true));
    mesh->CreateMeshBuffers();

    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kVertexColorProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    DrawEverything();
    const RGBA blue = {0, 0, 255, 255}, greenPixel = {0, 255, 0, 255}, redPixel = {255, 0, 0, 255};

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    DrawSubMesh(program, params, 1);
    EXPECT_EQ(blue, Pixel(1, 1));
    EXPECT_EQ(redPixel, Pixel(kWidth - 2, kHeight - 2));

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    DrawSubMesh(program, params, 0);
    EXPECT_EQ(greenPixel, Pixel(1, 1));
    EXPECT_EQ(blue, Pixel(kWidth - 2, kHeight - 2));
    EXPECT_EQ(2u, Device().GetFrameStats().m_Draw.drawCalls);

    // Editing the colours uploads them again: the same sub-mesh now draws red.
    const ColorRGBA32 allRed[6] = {red, red, red, red, red, red};
    mesh->SetColors32(allRed, 6);
    mesh->CreateMeshBuffers();
    DrawSubMesh(program, params, 0);
    EXPECT_EQ(redPixel, Pixel(1, 1));
}

// A 16-bit index buffer and triangle strips go through the same path: a
// strip sub-mesh becomes the triangle list the upload writes.
TEST_F(MeshGLESTest, AStripSubMeshDrawsAsItsTriangles)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    const ColorRGBA32 white(255, 255, 255, 255);
    const ColorRGBA32 colors[4] = {white, white, white, white};
    ASSERT_TRUE(mesh->SetVertices(positions, 4));
    mesh->SetColors32(colors, 4);
    const uint16_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit));
    mesh->CreateMeshBuffers();
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kVertexColorProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    DrawEverything();
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawSubMesh(program, params, 0);
    const RGBA whitePixel = {255, 255, 255, 255};
    EXPECT_EQ(whitePixel, Pixel(1, 1));
    EXPECT_EQ(whitePixel, Pixel(kWidth - 2, kHeight - 2));
    EXPECT_EQ(2u, Device().GetFrameStats().m_Draw.triangles);
}
