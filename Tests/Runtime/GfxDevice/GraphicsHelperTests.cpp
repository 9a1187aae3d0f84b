#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
int gClearPasses = 0;
bool CountClearPass(int, const ShaderPropertySheet*, VertexChannelsInfo& channels)
{
    ++gClearPasses;
    channels.channels[0].dimension = 3;
    return true;
}

struct CapsScope
{
    GraphicsCaps saved = GetGraphicsCaps();
    ~CapsScope() { GetGraphicsCaps() = saved; }
};
} // namespace

TEST(GraphicsHelper, ClearUsesQuadOnlyForPartialViewportsWithoutDeviceSupport)
{
    CapsScope caps;
    GetGraphicsCaps().clearRespectsViewport = false;
    GetGraphicsCaps().mustClearWithQuad = false;
    SetClearQuadPass(CountClearPass);
    DrawingTestDevice device;
    RenderSurfaceBase target{};
    target.colorSurface = 1;
    target.width = 256;
    target.height = 128;
    RenderSurfaceSetup setup;
    setup.colorCount = 1;
    setup.color[0] = &target;
    setup.mipLevel = 1;
    device.SetRenderTargets(setup);

    struct Case { RectInt viewport; int deviceClears; int quadClears; };
    const Case cases[] = {
        {RectInt(0, 0, 128, 64), 1, 0}, // the whole of mip 1
        {RectInt(0, 0, 64, 64), 0, 1},
    };
    for (const Case& c : cases)
    {
        device.clears = 0;
        gClearPasses = 0;
        device.Vbo().draws.clear();
        device.SetViewport(c.viewport);
        GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0, nullptr);
        EXPECT_EQ(device.clears, c.deviceClears);
        EXPECT_EQ(gClearPasses, c.quadClears);
        EXPECT_EQ(device.Vbo().draws.size(), size_t(c.quadClears));
    }
    SetClearQuadPass(nullptr);
}

TEST(GraphicsHelper, ValidateSetRenderTargetChecksInOrder)
{
    RenderSurfaceBase screen{};
    screen.backBuffer = 1;
    RenderSurfaceBase rt{};
    const RenderBuffer screenBuffer{0, &screen};
    const RenderBuffer rtBuffer{5, &rt};
    const RenderBuffer noSurface{5, nullptr};
    struct Case { std::vector<RenderBuffer> colors; RenderBuffer depth; const char* expected; };
    const Case cases[] = {
        {{}, rtBuffer, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{rtBuffer}, noSurface, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{rtBuffer, noSurface}, rtBuffer, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{rtBuffer, screenBuffer}, rtBuffer, "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen RenderBuffers."},
        {{screenBuffer}, rtBuffer, "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
        {{rtBuffer}, screenBuffer, "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
        {{rtBuffer, rtBuffer}, rtBuffer, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* result = ValidateSetRenderTarget(static_cast<int>(c.colors.size()), c.colors.empty() ? nullptr : c.colors.data(), &c.depth);
        EXPECT_EQ(std::string(result ? result : "ok"), std::string(c.expected ? c.expected : "ok"));
    }
    // Only the first eight colour buffers are looked at.
    std::vector<RenderBuffer> nine(8, rtBuffer);
    nine.push_back(noSurface);
    EXPECT_EQ(ValidateSetRenderTarget(9, nine.data(), &rtBuffer), nullptr);
}

TEST(GraphicsHelper, SetRenderTargetsMovesLoadStoreActionsIntoTheSetup)
{
    DrawingTestDevice device;
    RenderSurfaceBase color{};
    color.colorSurface = 1;
    color.loadAction = 2;
    color.storeAction = 1;
    RenderSurfaceBase* colors[] = {&color};
    GraphicsHelper::SetRenderTargets(device, 1, colors, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), &color);
    EXPECT_EQ(color.loadAction, 0);
    EXPECT_EQ(color.storeAction, 0);
}

TEST(GraphicsHelper, ProceduralDrawsNeedInstancingForSeveralInstances)
{
    CapsScope caps;
    GetGraphicsCaps().supportsInstancing = false;
    GetGraphicsCaps().supportsComputeShaders = false;
    DrawingTestDevice device;
    DrawProcedural(device, kPrimitiveTriangles, 6, 1);
    EXPECT_EQ(device.GetFrameStats().m_Draw.drawCalls, 1u);
    EXPECT_EQ(device.GetFrameStats().m_Draw.vertices, 6u);
    LogCapture log;
    DrawProcedural(device, kPrimitiveTriangles, 6, 2);
    EXPECT_TRUE(log.Contains("Can't do instanced Graphics.DrawProcedural"));
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(3), 0);
    EXPECT_TRUE(log.Contains("Can't do indirect Graphics.DrawProcedural"));
    GetGraphicsCaps().supportsInstancing = true;
    GetGraphicsCaps().supportsComputeShaders = true;
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_TRUE(log.Contains("Graphics.DrawProcedural with invalid buffer"));
    EXPECT_EQ(device.GetFrameStats().m_Draw.drawCalls, 1u);
}

TEST(GraphicsHelper, SubMeshIndexIsClamped)
{
    EXPECT_EQ(ClampSubMeshIndex(7, 3), 2);
    EXPECT_EQ(ClampSubMeshIndex(1, 3), 1);
    EXPECT_EQ(ClampSubMeshIndex(4, 0), 0);
}
