// Sprites batched on the real OpenGL ES device: one draw call for a run of
// 200 sprites, read back pixel by pixel.
#include <gtest/gtest.h>

#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
// Draws 200 sprites through DrawSpriteNodeBatch on a GLES device and checks both the frame
// statistics and the pixels read back. The fixture adds a job system to the base device setup,
// creating one only when none exists. The test then sets the program and render states, builds
// nodes that share one quad, draws them and samples both halves of the target.
class SpriteGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        if (HasFatalFailure() || m_Device == nullptr)
            return;
        if (GetJobSystem() == nullptr)
        {
            CreateJobSystem();
            m_OwnsJobs = true;
        }
    }
    void TearDown() override
    {
        // Destroys only a job system that SetUp created; the flag stays false when SetUp returned
        // early or found one already running.
        if (m_OwnsJobs)
            DestroyJobSystem();
        GLESDeviceTest::TearDown();
    }
    bool m_OwnsJobs = false;
};
} // namespace

TEST_F(SpriteGLESTest, TwoHundredSpritesAreOneDrawCallWithTheirColours)
{
    const GpuProgramParameters* params = nullptr;
    int32_t channels = 0;
    GlslGpuProgramGLES* program = MakeProgram(kVertexColorProgram, &params, &channels);
    ASSERT_TRUE(program->IsSupported());
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    GfxRasterState noCull;
    // The mirrored sprite's winding is reversed, so culling by facing could drop it.
    noCull.cullMode = 0;
    Device().SetRasterState(Device().CreateRasterState(noCull));
    GfxDepthState always;
    always.depthWrite = 0;
    always.depthFunc = 8;
    Device().SetDepthState(Device().CreateDepthState(always));
    Device().SetBlendState(Device().CreateBlendState(GfxBlendState()));
    UseProgram(program, params, ValueStream().EndSection().Textures({}).Finish());

    // A unit quad; each node's matrix places it. 199 red sprites cover the
    // left half, the last one, mirrored in x, the right half in green.
    SharedSpriteRenderData* quad = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
    // Bit 0 of v gives x and bit 1 gives y, so v = 2 is the corner (0, 1).
    for (int v = 0; v < 4; ++v)
        quad->vertices.push_back(SpriteVertex{{float(v & 1), float(v >> 1), 0}, {0, 0}});
    const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
    quad->indices.assign(indices, indices + 6);
    std::vector<RenderNode> nodes(200);
    std::vector<SpriteNodeRecord> records(200);
    std::vector<RenderNodeDrawItem> items;
    for (uint32_t i = 0; i < 200; ++i)
    {
        const bool last = i == 199;
        Matrix4x4f& m = nodes[i].worldMatrix;
        m = Matrix4x4f::identity;
        m.Get(1, 1) = 2.0f;
        // Red quads span x from -1 to 0. The last starts at 1 and its flip maps x to 1 - x,
        // covering 0 to 1; unflipped it would cover 1 to 2.
        m.Get(0, 3) = last ? 1.0f : -1.0f;
        m.Get(1, 3) = -1.0f;
        records[i].renderData = quad;
        records[i].flips = last ? 0x0001 : 0;
        records[i].color = last ? ColorRGBAf(0, 1, 0, 1) : ColorRGBAf(1, 0, 0, 1);
        // Points into records, which must not be resized before the draw.
        nodes[i].customData = &records[i];
        items.push_back(RenderNodeDrawItem{i, 0});
    }
    // Clears the counters so that the expectations below count this batch alone.
    Device().GetFrameStats().ResetFrame();
    DrawSpriteNodeBatch(Device(), nodes.data(), items.data(), 200, uint32_t(channels));
    EXPECT_EQ(1u, Device().GetFrameStats().m_Draw.drawCalls);
    // Two triangles per quad, times 200 sprites.
    EXPECT_EQ(400u, Device().GetFrameStats().m_Draw.triangles);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    EXPECT_EQ(red, Pixel(1, 1));
    EXPECT_EQ(red, Pixel(kWidth / 2 - 2, kHeight - 2));
    EXPECT_EQ(green, Pixel(kWidth / 2 + 1, 1));
    EXPECT_EQ(green, Pixel(kWidth - 2, kHeight - 2));
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    quad->Release(kMemSprites);
}
