// Blending on the OpenGL ES device: what the device reports, what a shader
// pass asking for it gets, and the pixels it draws.
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/PassState.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
struct ColoredVertex
{
    float x, y, z;
    uint8_t rgba[4];
};

VertexChannelsInfo ColoredLayout()
{
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[2] = {0, 12, 2, 4};
    return layout;
}

// A pass with a vertex and a fragment program whose blend is the given one,
// resolved the way shader building resolves it.
Lumicode::Pass* NewBlendPass(float src, float dst, float srcAlpha, float dstAlpha, float op, float opAlpha)
{
    Lumicode::Pass* pass = NORVA_NEW(Lumicode::Pass, kMemShader)(Lumicode::kPassKindNormal);
    for (int stage = 1; stage <= 2; ++stage)
    {
        Lumicode::Program* program = NORVA_NEW(Lumicode::Program, kMemShader)(1, stage);
        program->SetGpuProgramID(0);
        const std::string code = "unused";
        program->AddSubProgram(NORVA_NEW(Lumicode::SubProgram, kMemShader)("Test", 4, reinterpret_cast<const uint8_t*>(code.data()),
                                                                           code.size(), nullptr, ShaderKeywordSet()));
        pass->AttachProgram(stage, program);
        program->Release(kMemShader);
    }
    Lumicode::BlendTargetValues& target = pass->m_State.rtBlend[0];
    target.srcBlend = src;
    target.destBlend = dst;
    target.srcBlendAlpha = srcAlpha;
    target.destBlendAlpha = dstAlpha;
    target.blendOp = op;
    target.blendOpAlpha = opAlpha;
    target.colorMask = 15;
    pass->PrepareState(0, nullptr, nullptr);
    return pass;
}

class GLESBlendTest : public GLESMainDeviceTest
{
protected:
    // Fills the target with one colour drawn through the blend state.
    void DrawFullScreen(const DeviceBlendState* blend, const uint8_t rgba[4])
    {
        const GpuProgramParameters* params = nullptr;
        GlslGpuProgramGLES* program = MakeProgram(kVertexColorProgram, &params);
        ASSERT_TRUE(program->IsSupported());
        DrawEverything();
        Device().SetBlendState(blend);
        UseProgram(program, params, ValueStream().EndSection().Textures({}).Finish());
        ColoredVertex vertices[3] = {{-1, -1, 0, {}}, {3, -1, 0, {}}, {-1, 3, 0, {}}};
        for (ColoredVertex& v : vertices)
            std::copy(rgba, rgba + 4, v.rgba);
        VertexBuffer* buffer = MakeVertexBuffer(vertices, sizeof(vertices));
        const VertexStreamSource stream = {buffer, sizeof(ColoredVertex)};
        DrawBuffersRange range;
        range.vertexCount = 3;
        Device().DrawBuffers(nullptr, &stream, 1, &range, 1, Device().GetVertexDeclaration(ColoredLayout()), 0);
    }
};

// "One One" with a subtracted colour and the larger alpha: the device says it
// can, the pass stays, and the target holds source minus destination in
// colour and the maximum in alpha.
TEST_F(GLESBlendTest, ASeparateAlphaSubtractPassIsSupportedAndDraws)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.hasSeparateAlphaBlend);
    EXPECT_TRUE(caps.hasBlendSubtract);
    EXPECT_TRUE(caps.hasBlendMinMax);

    struct Case
    {
        float src, dst, srcAlpha, dstAlpha, op, opAlpha;
        uint8_t source[4];
        int expected[4];
    };
    // The target is cleared to (64, 64, 64, 128) first.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 4, {255, 128, 64, 64}, {191, 64, 0, 128}},  // subtract, max
        {1, 1, 1, 1, 2, 3, {255, 128, 64, 64}, {0, 0, 0, 64}},      // reverse subtract, min
        {5, 10, 1, 10, 0, 0, {255, 0, 0, 255}, {255, 0, 0, 255}},   // "SrcAlpha OneMinusSrcAlpha, One OneMinusSrcAlpha"
    };
    for (const Case& c : cases)
    {
        Lumicode::Pass* pass = NewBlendPass(c.src, c.dst, c.srcAlpha, c.dstAlpha, c.op, c.opAlpha);
        EXPECT_TRUE(pass->CheckSupport("Test/Blend")) << "op " << c.op << "/" << c.opAlpha;
        Device().Clear(kGfxClearAll, ColorRGBAf(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 128 / 255.0f), 1.0f, 0);
        DrawFullScreen(Device().CreateBlendState(pass->m_BuiltBlend), c.source);
        const std::array<uint8_t, 4> pixel = Pixel(kWidth / 2, kHeight / 2);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(c.expected[channel], pixel[channel], 1) << "op " << c.op << "/" << c.opAlpha << " channel " << channel;
        pass->Release();
    }
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// A logical alpha operation has no GL equation: the device leaves the
// equation alone instead of handing GL a value it rejects.
TEST_F(GLESBlendTest, AnOperationWithoutGLEquivalentNeverReachesGL)
{
    GfxBlendState description;
    description.targets[0].srcBlend = 5;
    description.targets[0].dstBlend = 10;
    description.targets[0].blendOp = 0;
    description.targets[0].blendOpAlpha = 7;
    LogCapture log;
    const DeviceBlendState* blend = Device().CreateBlendState(description);
    EXPECT_TRUE(log.Contains("OpenGL: blend operation 7 has no equivalent on this device"));
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().SetBlendState(blend);
    recorder.Detach();
    for (const char* name : {"glBlendEquationSeparate", "glBlendEquation"})
        EXPECT_EQ(0u, recorder.Count(name)) << recorder.Describe();
    EXPECT_EQ(1u, recorder.Count("glBlendFuncSeparate")) << "the factors are still set";
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}
} // namespace
