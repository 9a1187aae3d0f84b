/*
 * Runs a real OpenGL ES device through frames, targets, states, buffers, draws, textures, skinning
 * and sparse pages, and judges it by pixels read back, recorded GL calls or log text. A drawing
 * test makes a program and its value stream, sets states, draws and reads a pixel. Where the calls
 * themselves matter, a recorder is attached around the step in question, so that the setup stays
 * out of the count. Render targets reach GL late, when something clears, draws or applies them,
 * which is why tests clear before they look. Capability flags, driver entry points and shell hooks
 * are shared state that the test or the fixture's TearDown puts back.
 */
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
// The fragment stage multiplies by _Scale, so this program needs one value record in its stream,
// which ScaleStream writes. The matrix comes from the device's built-in state and has no record
// there.
const char* const kColorProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
out vec4 v_color;
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
void main()
{
    v_color = _glesColor;
    gl_Position = mat4(hlslcc_mtx4x4glstate_matrix_mvp[0], hlslcc_mtx4x4glstate_matrix_mvp[1],
                       hlslcc_mtx4x4glstate_matrix_mvp[2], hlslcc_mtx4x4glstate_matrix_mvp[3]) * _glesVertex;
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
out vec4 fragColor;
uniform float _Scale;
void main() { fragColor = v_color * _Scale; }
#endif
)";

// Sixteen bytes a vertex: three floats, then four colour bytes at offset 12. The layout below and
// the stream strides in the tests depend on this size.
struct DeviceColoredVertex
{
    float x, y, z;
    uint8_t rgba[4];
};

// Channels 0 and 2 are filled, which gives the channel mask 0x5 that programs and dynamic chunks
// are checked against.
VertexChannelsInfo DeviceColoredLayout()
{
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[2] = {0, 12, 2, 4};
    return layout;
}

// The shortest complete stream for kColorProgram: one record, the section end, an empty texture
// list and the closing marker. The program must be linked and supported, since a missing _Scale
// would give position -1.
std::vector<uint8_t> ScaleStream(const GpuProgramParameters& params, float scale)
{
    return ValueStream().Record(static_cast<uint32_t>(ValueParamPosition(params, "_Scale")), {scale}, 1).EndSection().Textures({}).Finish();
}

// Plug-in events are counted by their type: the tests see type 0 when a device starts and type 1
// when it goes. The counters are globals and have to be reset by the test that reads them.
int g_DeviceEvents[2] = {};
GfxRendererType g_EventRenderer = 0;
int g_EventsWithADevice = 0;
// Types other than 0 and 1 are not counted, which also keeps the index inside the array, but they
// still update the renderer last seen.
void RecordDeviceEvent(int type, GfxRendererType renderer, void* nativeDevice)
{
    if (type == 0 || type == 1)
        ++g_DeviceEvents[type];
    g_EventRenderer = renderer;
    g_EventsWithADevice += nativeDevice != nullptr ? 1 : 0;
}

int g_Presents = 0;
void CountPresent(const NorvaFrameStats*) { ++g_Presents; }
} // namespace

// ---- Creation and frames ------------------------------------------------------------

TEST(GLESDeviceLevels, RendererTypesAndShellChoicesGiveTheirLevels)
{
    struct Case { GfxRendererType renderer; int api; int level; const char* name; };
    // The renderer type limits what the shell's choice can do: the OpenGL ES 2 renderer gives
    // level 1 even for choice 3, while the ES 3 renderer follows the choice, with 2 giving level
    // 1, 3 giving 2 and 7 giving 4. The names are compared with their leading space because they
    // are pasted into the start-up line as they are.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 3, 2, " <OpenGL ES 3.0>"}, {kGfxRendererOpenGLES3x, 2, 1, " <OpenGL ES 2.0>"},
        {kGfxRendererOpenGLES3x, 7, 4, " <OpenGL ES 3.1 AEP>"}, {kGfxRendererOpenGLES20, 3, 1, " <OpenGL ES 2.0>"},
        {kGfxRendererOpenGLCore, 3, 12, " <OpenGL 4.5>"}, {kGfxRendererNull, 3, 0, " <OpenGL>"},
    };
    for (const Case& c : cases)
    {
        const int level = GLESContextLevelForRenderer(c.renderer, c.api);
        EXPECT_EQ(c.level, level) << c.renderer << "/" << c.api;
        EXPECT_STREQ(c.name, GLESContextLevelName(level, false));
    }
    EXPECT_STREQ(" <OpenGL ES 3.0 (no extensions)>", GLESContextLevelName(2, true));
    EXPECT_EQ(kGfxRendererOpenGLCore, GLESRendererForLevel(12));
    EXPECT_EQ(kGfxRendererOpenGLES20, GLESRendererForLevel(1));
}

// Builds on the plain GL fixture, because the test has to watch a device start and end by itself;
// GLESDeviceTest would already have one running.
class GLESDeviceStartTest : public GLTest
{
};

TEST_F(GLESDeviceStartTest, StartUpLineAndPlugInEventsCarryTheLevelAndRendererType)
{
    g_DeviceEvents[0] = g_DeviceEvents[1] = 0;
    g_EventsWithADevice = 0;
    // The callback goes in before the device is made, as the start event is sent during Init.
    RegisterGfxDeviceEventCallback(&RecordDeviceEvent);
    InitGraphicsCapsDefaults(GetGraphicsCaps());
    std::string console;
    {
        // The device lives in its own block so that its destructor, and the event of type 1 it
        // sends, has run before the checks after the block. The console text is copied out because
        // the capture ends there too.
        GfxDeviceGLES device;
        LogCapture quiet;
        ConsoleCapture capture;
        ASSERT_TRUE(device.Init(DefaultTestLevel()));
        console = capture.Text();
        EXPECT_EQ(1, g_DeviceEvents[0]);
        EXPECT_EQ(device.GetRenderer(), g_EventRenderer);
        EXPECT_EQ(1u, device.GetContextCount());
        // The master record is current again without a new one.
        device.SetActiveContext(1);
        EXPECT_EQ(1u, device.GetContextCount());
    }
    EXPECT_EQ(1, g_DeviceEvents[1]);
    EXPECT_EQ(0, g_EventsWithADevice) << "the OpenGL ES device hands plug-ins no device object";
    ClearGfxDeviceEventCallbacks();
    // The capability record is global and still holds the values of the device that just ended, so
    // the expected version can be built from it. It is reset only at the end of the test.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (DefaultTestLevel() == kGfxLevelES3)
    {
        EXPECT_EQ(kGfxRendererOpenGLES3x, g_EventRenderer);
        const std::string expected = "OPENGL LOG: Creating OpenGL ES " + std::to_string(caps.glMajorVersion) + "." +
                                     std::to_string(caps.glMinorVersion) + " graphics device ; Context level  <OpenGL ES 3.0> ; Context handle ";
        EXPECT_NE(std::string::npos, console.find(expected)) << console;
    }
    else
        EXPECT_NE(std::string::npos, console.find("Context level  <OpenGL ES 2.0>")) << console;
    InitGraphicsCapsDefaults(GetGraphicsCaps());
}

// Two opposite corners are read, so a clear limited by a leftover viewport or scissor rectangle
// would show.
TEST_F(GLESDeviceTest, ClearingTheBackBufferRedReadsBackRed)
{
    Device().BeginFrame();
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    EXPECT_EQ(red, Pixel(0, 0));
    EXPECT_EQ(red, Pixel(kWidth - 1, kHeight - 1));
    Device().EndFrame();
}

TEST_F(GLESDeviceTest, AFrameNothingDrewIntoShowsTheClearedImage)
{
    // Green is put into the back buffer before the frame begins. The frame itself draws nothing,
    // so the old green must not survive: the pixel has to be opaque black when the frame is over.
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    Device().BeginFrame();
    Device().EndFrame();
    const std::array<uint8_t, 4> black = {0, 0, 0, 255};
    EXPECT_EQ(black, Pixel(3, 3));
}

TEST_F(GLESDeviceTest, EachPresentReachesTheShellOnce)
{
    // The hooks are registered by address and live on this test's stack, so they have to be taken
    // out again before the function returns.
    ShellEngineHooks hooks = {};
    hooks.notifyPresent = &CountPresent;
    SetShellEngineHooks(&hooks);
    g_Presents = 0;
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    for (int i = 0; i < 3; ++i)
        Device().PresentFrame(0);
    recorder.Detach();
    SetShellEngineHooks(nullptr);
    EXPECT_EQ(3, g_Presents);
    // Presenting draws nothing: its only calls keep one frame in flight.
    const size_t fenceCalls = recorder.Count("glFenceSync") + recorder.Count("glClientWaitSync") + recorder.Count("glDeleteSync");
    // Every recorded call must be one of the three fence calls. A single extra bind or state
    // change makes the total larger than their sum.
    EXPECT_EQ(fenceCalls, recorder.Count()) << recorder.Describe();
}

// Three presents make three fences but only two waits and two deletes: the first present has no
// earlier frame to wait for, and the fence of the third is still pending when recording stops.
TEST_F(GLESDeviceTest, EachPresentWaitsForTheFramePresentedBeforeIt)
{
    if (!Device().Api().CapsGL().hasFenceSync)
        GTEST_SKIP() << "no fence sync on this context";
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    for (int i = 0; i < 3; ++i)
        Device().PresentFrame(0);
    recorder.Detach();
    // The recorder notes arguments only; the fences' names are the pointers
    // glDeleteSync and glClientWaitSync receive, in presentation order.
    const std::vector<GLRecordedCall> waits = recorder.CallsTo("glClientWaitSync");
    const std::vector<GLRecordedCall> deletes = recorder.CallsTo("glDeleteSync");
    ASSERT_EQ(3u, recorder.Count("glFenceSync"));
    ASSERT_EQ(2u, waits.size()) << recorder.Describe();
    ASSERT_EQ(2u, deletes.size());
    for (size_t i = 0; i < waits.size(); ++i)
    {
        // The fence that was waited for is the one deleted, pair by pair; a mismatch would mean
        // that a fence leaks or is deleted while still needed.
        EXPECT_EQ(waits[i].arguments[0], deletes[i].arguments[0]);
        // Argument 1 holds the wait flags. Without the flush bit the fence might still sit in an
        // unsent command queue, and the wait could run into its timeout.
        EXPECT_NE(0, waits[i].Int(1) & GL_SYNC_FLUSH_COMMANDS_BIT);
    }
    EXPECT_NE(waits[0].arguments[0], waits[1].arguments[0]);
}

// ---- Render targets ---------------------------------------------------------------------

TEST_F(GLESDeviceTest, RenderingIntoARenderTextureReadsBack)
{
    // Two targets are cleared to different colours in turn and then both are read. Going back to
    // the blue one after the yellow clear shows that each kept its own image and that switching
    // really changed the framebuffer.
    RenderSurfaceBase* color = Device().CreateRenderColorSurface(Device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = Device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, 2, 0);
    ASSERT_NE(nullptr, color);
    ASSERT_EQ(0u, color->flags & kSurfaceFlagPlaceholder);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.cubeFace = -1;
    Device().SetRenderTargets(setup);
    EXPECT_EQ(color, Device().GetActiveRenderColorSurface(0));
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Device().SetRenderTargets(BackBufferSetup());
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    Device().SetRenderTargets(setup);
    const std::array<uint8_t, 4> blue = {0, 0, 255, 255};
    EXPECT_EQ(blue, Pixel(7, 7));
    Device().SetRenderTargets(BackBufferSetup());
    const std::array<uint8_t, 4> yellow = {255, 255, 0, 255};
    EXPECT_EQ(yellow, Pixel(0, 0));
    // The errors are drained before the surfaces go, so a failure here points at rendering and not
    // at destruction.
    for (GLenum e : TakeGLErrors(Device().Api())) ADD_FAILURE() << std::hex << e;
    Device().DestroyRenderSurface(color);
    Device().DestroyRenderSurface(depth);
}

// The first clear makes the device bind the target for real; until then a request is only pending.
// Recording starts after it, so what is counted is the cost of asking again for a target that is
// already bound.
TEST_F(GLESDeviceTest, RequestingTheSameTargetTwiceIssuesNoGLCall)
{
    RenderSurfaceBase* color = Device().CreateRenderColorSurface(Device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    Device().SetRenderTargets(setup);
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().SetRenderTargets(setup);
    // A clear with no flags gives a pending target the chance to be applied without changing the
    // image. Clear calls are taken out of the total below, so only binds and other state calls
    // count.
    Device().Clear(0, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    recorder.Detach();
    EXPECT_EQ(0u, recorder.Count() - recorder.Count("glClear") - recorder.Count("glClearColor") - recorder.Count("glClearDepthf") -
                      recorder.Count("glClearStencil"))
        << recorder.Describe();
    EXPECT_EQ(0u, recorder.Count("glBindFramebuffer"));
    Device().SetRenderTargets(BackBufferSetup());
    Device().DestroyRenderSurface(color);
}

// The target is cleared first so that a framebuffer for it exists in the cache. Destroying the
// surface must remove that framebuffer, set the caller's handle to null and leave the device with
// the back buffer as its target, told apart here by its width of 32 against 8.
TEST_F(GLESDeviceTest, DestroyingTheActiveRenderTextureFallsBackToTheBackBuffer)
{
    RenderSurfaceBase* color = Device().CreateRenderColorSurface(Device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    Device().SetRenderTargets(setup);
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const size_t cached = Device().GetFramebuffers().GetCachedFramebufferCount();
    {
        LogCapture log;
        Device().DestroyRenderSurface(color);
        EXPECT_EQ(1u, log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(cached - 1, Device().GetFramebuffers().GetCachedFramebufferCount());
    EXPECT_EQ(1, Device().GetActiveRenderTargetCount());
    EXPECT_EQ(m_Color->width, Device().GetActiveRenderColorSurface(0)->width);
    // A clear and a read show that the fallback target is usable and not only recorded as active.
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    const std::array<uint8_t, 4> green = {0, 255, 0, 255};
    EXPECT_EQ(green, Pixel(1, 1));
}

// A placeholder colour surface has no image behind it. The framebuffer must then have its colour
// output switched off and still be complete with depth alone.
TEST_F(GLESDeviceTest, APlaceholderColourWithRealDepthMakesADepthOnlyFramebuffer)
{
    RenderSurfaceBase* color = Device().CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, 0, kSurfaceFlagPlaceholder);
    RenderSurfaceBase* depth = Device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, 2, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.cubeFace = -1;
    Device().SetRenderTargets(setup);
    // The framebuffer is made and bound when it is first used, so the GL queries below need this
    // clear before them.
    Device().Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    GLint drawBuffer = -1;
    GL().glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
    EXPECT_EQ(GL_NONE, drawBuffer);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), GL().glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
    Device().SetRenderTargets(BackBufferSetup());
    Device().DestroyRenderSurface(color);
    Device().DestroyRenderSurface(depth);
}

// ---- Render states ------------------------------------------------------------------------

// Debuggers show a framebuffer under the label all its surfaces share.
TEST_F(GLESDeviceTest, FramebuffersTakeTheLabelAllTheirSurfacesShare)
{
    if (!Device().Api().CapsGL().hasDebugLabel)
        GTEST_SKIP() << "the driver has no object labels";
    // Kinds 7, 8 and 9 are used below for a texture, a renderbuffer and a framebuffer. The length
    // is clamped at zero because a negative value cast to size_t would ask for an enormous string.
    const auto labelOf = [this](int kind, GLuint name) {
        char text[129] = {};
        GLsizei length = 0;
        Device().Api().GetObjectLabel(kind, name, sizeof(text), &length, text);
        return std::string(text, static_cast<size_t>(std::max<GLsizei>(length, 0)));
    };
    struct Case
    {
        const char* color;
        const char* depth;
        const char* expected;
    };
    // When both surfaces are called Glow the framebuffer takes that label; with Glow and Shadow
    // there is no common name and it stays without one.
    const Case cases[] = {{"Glow", "Glow", "Glow"}, {"Glow", "Shadow", ""}};
    for (const Case& c : cases)
    {
        RenderSurfaceBase* color = Device().CreateRenderColorSurface(Device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* depth = Device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, 2, 0);
        Device().SetRenderSurfaceName(color, c.color);
        Device().SetRenderSurfaceName(depth, c.depth);
        // The native pointer of a texture is its GL name stored as a pointer value, so it is cast
        // back to an integer and never dereferenced.
        EXPECT_EQ(c.color, labelOf(7, static_cast<GLuint>(reinterpret_cast<uintptr_t>(Device().GetNativeTexturePointer(color->textureID)))));
        EXPECT_EQ(c.depth, labelOf(8, static_cast<RenderSurfaceGLES*>(depth)->renderbuffer));
        RenderSurfaceSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.cubeFace = -1;
        Device().SetRenderTargets(setup);
        // The lookup needs the same setup that was made current; a zero name would mean that no
        // framebuffer stands for this pair.
        const FramebufferHandleGLES framebuffer = Device().GetFramebuffers().FindFramebuffer(setup);
        ASSERT_NE(0u, framebuffer.name);
        EXPECT_EQ(c.expected, labelOf(9, framebuffer.name)) << c.color << " / " << c.depth;
        Device().SetRenderTargets(BackBufferSetup());
        Device().DestroyRenderSurface(color);
        Device().DestroyRenderSurface(depth);
    }
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// Left and right back buffers and line smoothing exist on a desktop context
// only: elsewhere the device makes no GL call for them.
TEST_F(GLESDeviceTest, StereoTargetsAndLineSmoothingNeedADesktopContext)
{
    ASSERT_FALSE(Device().Api().CapsGL().isDesktopContext);
    EXPECT_FALSE(Device().Api().CapsGL().hasStereo);
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().SetStereoTarget(1);
    Device().SetLineAntialiasing(true);
    recorder.Detach();
    // The recorder counts calls of every kind, so zero shows that the device decided without even
    // asking the driver, and no error can have been raised and swallowed.
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// Equal descriptions return the same record, so the device can tell an unchanged state by
// comparing pointers. Setting the record again must therefore send nothing.
TEST_F(GLESDeviceTest, TheSameBlendRecordTwiceIssuesNoCall)
{
    GfxBlendState description;
    description.targets[0].srcBlend = 5;
    description.targets[0].dstBlend = 10;
    const DeviceBlendState* blend = Device().CreateBlendState(description);
    EXPECT_EQ(blend, Device().CreateBlendState(description));
    Device().SetBlendState(blend);
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().SetBlendState(blend);
    recorder.Detach();
    EXPECT_EQ(0u, recorder.Count()) << recorder.Describe();
}

TEST_F(GLESDeviceTest, AnAlphaEquationWithoutGLEquivalentIsNotSent)
{
    auto equationCalls = [this](int alphaOp) {
        GfxBlendState description;
        description.targets[0].srcBlend = 5;
        description.targets[0].dstBlend = 10;
        description.targets[0].blendOpAlpha = alphaOp;
        // The default blend state is set before each recording. It gives both operations the same
        // starting point, so a call that is missing is due to the operation and not to a state
        // left from the run before.
        Device().SetBlendState(Device().CreateBlendState(GfxBlendState()));
        GLCallRecorder recorder;
        recorder.Attach(Device().Api());
        Device().SetBlendState(Device().CreateBlendState(description));
        recorder.Detach();
        // Drivers with blending per target get the indexed call and others the plain one; the sum
        // accepts either.
        return recorder.CallsTo("glBlendEquationSeparate").size() + recorder.CallsTo("glBlendEquationSeparatei").size();
    };
    EXPECT_EQ(1u, equationCalls(2)) << "subtract has a GL equation";
    EXPECT_EQ(0u, equationCalls(7)) << "a logical operation has none";
}

// The record asks for a bias of 2 and the global one is 1.5, yet the expected units are 3.0 and
// not 3.5: only the whole part of the global bias counts. Argument 0 of glPolygonOffset is the
// slope factor, argument 1 the units.
TEST_F(GLESDeviceTest, GlobalDepthBiasAddsToTheRecordsBias)
{
    GfxRasterState description;
    description.depthBias = 2;
    Device().SetGlobalDepthBias(1.5f, 0.0f);
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().SetRasterState(Device().CreateRasterState(description));
    recorder.Detach();
    Device().SetGlobalDepthBias(0.0f, 0.0f);
    const std::vector<GLRecordedCall> offsets = recorder.CallsTo("glPolygonOffset");
    ASSERT_EQ(1u, offsets.size()) << recorder.Describe();
    EXPECT_EQ(0.0, offsets[0].Float(0));
    EXPECT_EQ(3.0, offsets[0].Float(1));
}

// Forcing a cull mode acts on the raster state already set, with no need to set it again. Mode -1
// lifts the force, and the record's own back-face culling must return.
TEST_F(GLESDeviceTest, ForcedCullOffDisablesCullingAndRestoringItCullsBackAgain)
{
    GfxRasterState description;
    description.cullMode = 2;
    Device().SetRasterState(Device().CreateRasterState(description));
    EXPECT_TRUE(GL().glIsEnabled(GL_CULL_FACE));
    Device().SetForceCullMode(0);
    EXPECT_FALSE(GL().glIsEnabled(GL_CULL_FACE));
    Device().SetForceCullMode(-1);
    EXPECT_TRUE(GL().glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    GL().glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(GL_BACK, face);
}

// ---- Buffers --------------------------------------------------------------------------------

TEST_F(GLESDeviceTest, AStaticBufferCannotBeWrittenByMapping)
{
    // Mode 0 makes a static buffer, which refuses a mapped write with null where range mapping
    // exists. Mode 1 makes a dynamic one, whose pointer must be given back through EndBufferWrite
    // with the number of bytes written.
    const float data[4] = {};
    VertexBuffer* buffer = MakeVertexBuffer(data, sizeof(data), 0);
    if (Device().Api().CapsGL().hasMapBufferRange)
    {
        EXPECT_EQ(nullptr, Device().BeginBufferWrite(buffer, 0, 0));
    }
    VertexBuffer* dynamic = MakeVertexBuffer(data, sizeof(data), 1);
    void* mapped = Device().BeginBufferWrite(dynamic, 0, 0);
    ASSERT_NE(nullptr, mapped);
    Device().EndBufferWrite(dynamic, sizeof(data));
}

// The GL name of the buffer tells whether it was renamed. Before any draw an update may overwrite
// it in place. After a draw the GPU may still be reading the old bytes, so the update must go to
// another GL buffer and leave the first one alone.
TEST_F(GLESDeviceTest, UpdatingABufferTheGPUMayStillReadRenamesIt)
{
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kColorProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    UseProgram(program, params, ScaleStream(*params, 1.0f));
    // Three vertices at the origin cover no pixel, but the draw still counts as a use of the
    // buffer.
    const DeviceColoredVertex vertices[3] = {};
    VertexBuffer* buffer = MakeVertexBuffer(vertices, sizeof(vertices), 1);
    void* first = Device().GetNativeVertexBufferPointer(buffer);
    Device().UpdateBuffer(buffer, 1, 0, sizeof(vertices), vertices, 0);
    EXPECT_EQ(first, Device().GetNativeVertexBufferPointer(buffer)) << "not drawn yet: updated in place";
    const VertexStreamSource stream = {buffer, sizeof(DeviceColoredVertex)};
    DrawBuffersRange range;
    range.vertexCount = 3;
    Device().DrawBuffers(nullptr, &stream, 1, &range, 1, Device().GetVertexDeclaration(DeviceColoredLayout()), 0);
    Device().UpdateBuffer(buffer, 1, 0, sizeof(vertices), vertices, 0);
    EXPECT_NE(first, Device().GetNativeVertexBufferPointer(buffer));
}

// ---- Programs and draws -----------------------------------------------------------------------

TEST_F(GLESDeviceTest, ATriangleDrawnThroughDrawBuffersReadsBackItsColour)
{
    // The full path of a draw: the program with its channel mask, the states, the value stream,
    // the vertex layout and the statistics. Culling is off, so the winding of the triangle does
    // not matter.
    const GpuProgramParameters* params = nullptr;
    int32_t channels = 0;
    GlslGpuProgramGLES* program = MakeProgram(kColorProgram, &params, &channels);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(kGlslProgramKind, program->m_Kind);
    EXPECT_EQ(6, kGlslProgramKind);
    EXPECT_EQ(0x5, channels); // position and colour
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    Device().SetRasterState(Device().CreateRasterState(noCull));
    GfxDepthState always;
    always.depthWrite = 0;
    always.depthFunc = 8;
    Device().SetDepthState(Device().CreateDepthState(always));
    Device().SetBlendState(Device().CreateBlendState(GfxBlendState()));
    UseProgram(program, params, ScaleStream(*params, 1.0f));
    // The lower-left half of the target, green.
    const DeviceColoredVertex vertices[3] = {{-1, -1, 0, {0, 255, 0, 255}}, {1, -1, 0, {0, 255, 0, 255}}, {-1, 1, 0, {0, 255, 0, 255}}};
    VertexBuffer* buffer = MakeVertexBuffer(vertices, sizeof(vertices));
    const VertexStreamSource stream = {buffer, sizeof(DeviceColoredVertex)};
    DrawBuffersRange range;
    range.vertexCount = 3;
    Device().DrawBuffers(nullptr, &stream, 1, &range, 1, Device().GetVertexDeclaration(DeviceColoredLayout()), 0);
    const std::array<uint8_t, 4> green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    EXPECT_EQ(green, Pixel(1, 1));
    EXPECT_EQ(blue, Pixel(kWidth - 2, kHeight - 2));
    // Only the triangle is counted: a clear does not add to the draw calls.
    EXPECT_EQ(1u, Device().GetFrameStats().m_Draw.drawCalls);
    EXPECT_EQ(1u, Device().GetFrameStats().m_Draw.triangles);
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// A strip of five vertices holds 5 - 2 = 3 triangles. The instance count of 0 stands for an
// ordinary draw, so the statistics must show 3 triangles and 5 vertices and not zero of each.
TEST_F(GLESDeviceTest, StripsCountTheirTrianglesAndNoInstancesCountsAsOne)
{
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kColorProgram, &params);
    UseProgram(program, params, ScaleStream(*params, 1.0f));
    const DeviceColoredVertex vertices[5] = {};
    VertexBuffer* buffer = MakeVertexBuffer(vertices, sizeof(vertices));
    const uint16_t indices[5] = {0, 1, 2, 3, 4};
    IndexBuffer* indexBuffer = Device().CreateIndexBuffer();
    Device().UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    const VertexStreamSource stream = {buffer, sizeof(DeviceColoredVertex)};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.indexCount = 5;
    range.vertexCount = 5;
    range.instanceCount = 0;
    // The statistics are started over so that nothing done earlier in the frame is part of the
    // sums.
    Device().GetFrameStats().ResetFrame();
    Device().DrawBuffers(indexBuffer, &stream, 1, &range, 1, Device().GetVertexDeclaration(DeviceColoredLayout()), 0);
    EXPECT_EQ(3u, Device().GetFrameStats().m_Draw.triangles);
    EXPECT_EQ(5u, Device().GetFrameStats().m_Draw.vertices);
    // Indices beyond the buffer are never drawn.
    range.indexCount = 500;
    {
        LogCapture log;
        Device().DrawBuffers(indexBuffer, &stream, 1, &range, 1, Device().GetVertexDeclaration(DeviceColoredLayout()), 0);
        // Five 16-bit indices are 10 bytes, while 500 indices would need 1000. The device must
        // notice this before the call, because GL does not promise to check reads beyond an index
        // buffer.
        EXPECT_TRUE(log.Contains("of a 10-byte index buffer; it is skipped"));
    }
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    Device().DeleteBuffer(indexBuffer);
}

TEST_F(GLESDeviceTest, WithoutBaseVertexDrawsANewBaseSetsTheVertexInputsAgain)
{
    // Lowers the shared capability record for this test; the fixture's TearDown resets it to its
    // defaults.
    GetGraphicsCaps().gles.hasDrawBaseVertex = false;
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kColorProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    Device().SetRasterState(Device().CreateRasterState(noCull));
    UseProgram(program, params, ScaleStream(*params, 1.0f));
    // Vertices 0-2 are degenerate; from 100 on the lower-left half, green.
    std::vector<DeviceColoredVertex> vertices(103, DeviceColoredVertex{0, 0, 0, {255, 0, 0, 255}});
    vertices[100] = {-1, -1, 0, {0, 255, 0, 255}};
    vertices[101] = {1, -1, 0, {0, 255, 0, 255}};
    vertices[102] = {-1, 1, 0, {0, 255, 0, 255}};
    VertexBuffer* buffer = MakeVertexBuffer(vertices.data(), vertices.size() * sizeof(DeviceColoredVertex));
    const uint16_t indices[3] = {0, 1, 2};
    IndexBuffer* indexBuffer = Device().CreateIndexBuffer();
    Device().UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    const VertexStreamSource stream = {buffer, sizeof(DeviceColoredVertex)};
    // The three ranges have the bases 0, 0 and 100. Without a base-vertex draw call the base has
    // to be added to the attribute offsets, so the inputs must be set again when the base changes,
    // and only then.
    DrawBuffersRange ranges[3];
    for (int i = 0; i < 3; ++i)
    {
        ranges[i].indexCount = 3;
        ranges[i].vertexCount = 3;
    }
    ranges[2].baseVertex = 100;
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().DrawBuffers(indexBuffer, &stream, 1, ranges, 3, Device().GetVertexDeclaration(DeviceColoredLayout()), 0);
    recorder.Detach();
    // Position and colour, once for base 0 and once for base 100.
    const std::vector<GLRecordedCall> pointers = recorder.CallsTo("glVertexAttribPointer");
    // Two attributes at two different bases make four pointer calls; the second range reuses those
    // of the first. The third call is the position at base 100, at byte 100 * 16 = 1600.
    ASSERT_EQ(4u, pointers.size()) << recorder.Describe();
    EXPECT_EQ(0, pointers[0].Int(5));
    EXPECT_EQ(int64_t(100 * sizeof(DeviceColoredVertex)), pointers[2].Int(5));
    EXPECT_EQ(3u, recorder.Count("glDrawElements"));
    EXPECT_EQ(0u, recorder.Count("glDrawElementsBaseVertex"));
    const std::array<uint8_t, 4> green = {0, 255, 0, 255};
    // Only the vertices from 100 on form a visible triangle, so green here shows that the new base
    // took effect in the third draw.
    EXPECT_EQ(green, Pixel(1, 1));
    Device().DeleteBuffer(indexBuffer);
}

// The buffer holds exactly three vertices. Starting at vertex 1 would need a fourth, and base 1
// turns the indices 0 to 2 into 1 to 3. A draw that does not fit is left out whole, with one
// message and no GL draw call.
TEST_F(GLESDeviceTest, ARangePastTheEndOfItsVertexBufferIsNotDrawn)
{
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kColorProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    UseProgram(program, params, ScaleStream(*params, 1.0f));
    const DeviceColoredVertex vertices[3] = {};
    VertexBuffer* buffer = MakeVertexBuffer(vertices, sizeof(vertices));
    const uint16_t indices[3] = {0, 1, 2};
    IndexBuffer* indexBuffer = Device().CreateIndexBuffer();
    Device().UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    const VertexStreamSource stream = {buffer, sizeof(DeviceColoredVertex)};
    struct Case
    {
        bool indexed;
        uint32_t firstVertex, vertexCount, baseVertex;
        bool drawn;
    };
    // The huge values guard the size arithmetic: 0x7FFFFFFF + 3 vertices of 16 bytes end at
    // 0x800000020, and the low 32 bits of that are only 0x20. A 32-bit calculation would take the
    // range for one that fits.
    const Case cases[] = {
        {false, 0, 3, 0, true}, {false, 1, 3, 0, false}, {false, 0, 0xFFFFFFFFu, 0, false},
        {true, 0, 3, 0, true},  {true, 0, 3, 1, false},  {true, 0, 3, 0x7FFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        DrawBuffersRange range;
        range.indexCount = c.indexed ? 3 : 0;
        range.firstVertex = c.firstVertex;
        range.vertexCount = c.vertexCount;
        range.baseVertex = c.baseVertex;
        LogCapture log;
        // Recorder and log are made anew for each case, so the counts belong to one draw.
        GLCallRecorder recorder;
        recorder.Attach(Device().Api());
        Device().DrawBuffers(c.indexed ? indexBuffer : nullptr, &stream, 1, &range, 1, Device().GetVertexDeclaration(DeviceColoredLayout()), 0);
        recorder.Detach();
        const size_t draws = recorder.Count("glDrawArrays") + recorder.Count("glDrawElements") + recorder.Count("glDrawElementsBaseVertex");
        EXPECT_EQ(c.drawn ? 1u : 0u, draws) << c.firstVertex << "+" << c.vertexCount << " base " << c.baseVertex;
        EXPECT_EQ(c.drawn ? 0u : 1u, log.Count("past the end of its vertex buffer; it is skipped"))
            << c.firstVertex << "+" << c.vertexCount << " base " << c.baseVertex;
    }
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    Device().DeleteBuffer(indexBuffer);
}

TEST_F(GLESDeviceTest, VertexInputsFollowTheAttributeTableAndTheMvpIsOneBuiltinMatrix)
{
    // The matrix is declared before the stage sections and so belongs to both stages. Its elements
    // 0 and 3 alone are used, but it must still be recognised as one whole 4x4 matrix.
    const std::string text = R"(#version 300 es
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
#ifdef VERTEX
in vec4 _glesVertex;
in vec2 in_TEXCOORD0;
out vec2 uv;
void main() { uv = in_TEXCOORD0; gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[3]; }
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 color;
void main() { color = vec4(uv, 0.0, 1.0); }
#endif
)";
    const GpuProgramParameters* params = nullptr;
    int32_t channels = 0;
    GlslGpuProgramGLES* program = MakeProgram(text, &params, &channels);
    ASSERT_TRUE(program->IsSupported());
    // The mask 9 is 1 + 8: bit 0 for the position and bit 3 for the first texture coordinate. The
    // attribute locations are numbered separately, which is why the texture coordinate sits at
    // location 1.
    EXPECT_EQ(9, channels);
    EXPECT_EQ(0, GL().glGetAttribLocation(program->GetGLProgram(), "_glesVertex"));
    EXPECT_EQ(1, GL().glGetAttribLocation(program->GetGLProgram(), "in_TEXCOORD0"));
    const BuiltinMatrixParam& mvp = params->GetBuiltinMatrixBindings().params[0];
    EXPECT_GE(mvp.paramIndex, 0);
    EXPECT_EQ(3, mvp.flags);
    EXPECT_EQ(4, mvp.rows);
    EXPECT_EQ(4, mvp.cols);
    // The built-in matrix is filled by the device and must not also appear among the ordinary
    // values, or a stream would have to supply it.
    EXPECT_TRUE(params->GetValueParams().empty());
}

// The program remembers the last value of a small uniform and skips an equal upload, so two uses
// make one call. An array of 65 floats is sent at each use, two calls for two uses.
TEST_F(GLESDeviceTest, AnUnchangedUniformUploadsOnceAndLargeArraysEveryTime)
{
    const std::string text = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform float _Value;
uniform float _Many[65];
void main() { gl_Position = _glesVertex * (_Value + _Many[64]); }
#endif
#ifdef FRAGMENT
out vec4 color;
void main() { color = vec4(1.0); }
#endif
)";
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(text, &params);
    ASSERT_TRUE(program->IsSupported());
    const int value = ValueParamPosition(*params, "_Value");
    const int many = ValueParamPosition(*params, "_Many");
    ASSERT_GE(value, 0);
    ASSERT_GE(many, 0);
    const std::vector<uint8_t> one = ValueStream().Record(static_cast<uint32_t>(value), {0.5f}, 1).EndSection().Textures({}).Finish();
    const std::vector<uint8_t> array =
        ValueStream().Record(static_cast<uint32_t>(many), std::vector<float>(65, 0.25f), 1).EndSection().Textures({}).Finish();
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    UseProgram(program, params, one);
    UseProgram(program, params, one);
    EXPECT_EQ(1u, recorder.Count("glUniform1fv"));
    recorder.Clear();
    UseProgram(program, params, array);
    UseProgram(program, params, array);
    EXPECT_EQ(2u, recorder.Count("glUniform1fv"));
    recorder.Detach();
    // A record whose parameter the program lacks ends the reading, quietly
    // for the GL.
    const std::vector<uint8_t> stray = ValueStream().Record(7, {1.0f}, 1).EndSection().Textures({}).Finish();
    LogCapture log;
    UseProgram(program, params, stray);
    EXPECT_TRUE(log.Contains("outside the program's"));
}

// Seventeen samplers in the vertex stage and sixteen in the fragment stage make 33, one more than
// the 32 combined units that OpenGL ES 3.0 guarantees. Each sampler is added to the result,
// because an unused one would be dropped by the linker and not count.
TEST_F(GLESDeviceTest, AProgramWithMoreSamplersThanUnitsIsUnsupported)
{
    std::string vertex, fragment, vertexSum = "vec4(0.0)", fragmentSum = "vec4(0.0)";
    for (int i = 0; i < 17; ++i)
    {
        vertex += "uniform sampler2D _V" + std::to_string(i) + ";\n";
        // The vertex stage names its mip level outright, as it has no screen-space derivatives to
        // choose one from.
        vertexSum += " + textureLod(_V" + std::to_string(i) + ", vec2(0.5), 0.0)";
    }
    for (int i = 0; i < 16; ++i)
    {
        fragment += "uniform sampler2D _F" + std::to_string(i) + ";\n";
        fragmentSum += " + texture(_F" + std::to_string(i) + ", vec2(0.5))";
    }
    const std::string text = "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nout vec4 c;\n" + vertex + "void main() { c = " + vertexSum +
                             "; gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nin vec4 c;\nout vec4 o;\n" + fragment + "void main() { o = c + " +
                             fragmentSum + "; }\n#endif\n";
    ConsoleCapture console;
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(text, &params);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_NE(std::string::npos, console.Text().find("Warning: Shader 'Test/Program' exceeds the number of texture image units, marking as unsupported.\n"))
        << console.Text();
}

TEST_F(GLESDeviceTest, AnEmptyOrBrokenProgramIsUnsupported)
{
    ConsoleCapture console;
    // An empty text is a program that is simply absent: unsupported, but with nothing printed. A
    // text that does not compile is unsupported too, and in that case the note naming the shader
    // must appear.
    EXPECT_FALSE(MakeProgram("")->IsSupported());
    EXPECT_EQ("", console.Text());
    LogCapture log; // the compiler's report
    // This capture takes over from the one above while it lives, so the note is looked for here
    // and not in the first text.
    ConsoleCapture notes;
    EXPECT_FALSE(MakeProgram("#version 300 es\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n")->IsSupported());
    EXPECT_NE(std::string::npos, notes.Text().find("Note: Creation of internal variant of shader 'Test/Program' failed.\n")) << notes.Text();
}

TEST(GlslStages, TextsSplitIntoStagesWithTheSharedPartAndAPrecision)
{
    // A text without stage sections serves both stages, with the white space at its ends removed.
    const GlslStageTexts plain = SplitGlslStages("  void main() {}\n");
    EXPECT_EQ("void main() {}", plain.vertex);
    EXPECT_EQ("void main() {}", plain.fragment);
    EXPECT_TRUE(plain.geometry.empty());
    // What stands outside the sections, here the version line, is put in front of each stage,
    // since each is compiled as a shader of its own.
    const GlslStageTexts staged = SplitGlslStages("#version 300 es\n#ifdef VERTEX\nV\n#endif\n#ifdef GEOMETRY\n\n#endif\n#ifdef FRAGMENT\nF\n#endif\n");
    EXPECT_EQ("#version 300 es\n\nV", staged.vertex);
    EXPECT_EQ("#version 300 es\n\nF", staged.fragment);
    EXPECT_TRUE(staged.geometry.empty()) << "a geometry section of two characters or fewer counts as absent";
    // The precision line goes in after the version line, because GLSL wants #version ahead of
    // everything else. In the next case the text comes back unchanged.
    EXPECT_EQ("#version 300 es\nprecision mediump float;\nvoid main(){}", PrepareFragmentSource("#version 300 es\nvoid main(){}", 2, false, false));
    EXPECT_EQ("// precision mediump float\nx", PrepareFragmentSource("// precision mediump float\nx", 2, true, false));
    // The old fixed-function name and the prefixed shadow sampler are both translated to the
    // engine's names. Null means that a name has no translation and is to be used as it is.
    EXPECT_STREQ("glstate_matrix_mvp", MapBuiltinUniformName("gl_ModelViewProjectionMatrix"));
    EXPECT_STREQ("_ShadowMap", MapBuiltinUniformName("hlslcc_zcmp_ShadowMap"));
    EXPECT_EQ(nullptr, MapBuiltinUniformName("_Color"));
}

// ---- Dynamic geometry over many frames ----------------------------------------------------

TEST_F(GLESDeviceTest, DynamicGeometryStaysBoundedOverThousandsOfFrames)
{
    // Repeats the work of one small frame 3000 times and then looks at how much the device holds.
    // Whatever is not recycled once a frame grows with the number of frames, so small limits at
    // the end are enough to find a leak.
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(kColorProgram, &params);
    ASSERT_TRUE(program->IsSupported());
    DrawEverything();
    GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(Device().GetDynamicVBO());
    VertexDeclaration* declaration = Device().GetVertexDeclaration(DeviceColoredLayout());
    const DeviceColoredVertex triangle[3] = {{-1, -1, 0, {0, 255, 0, 255}}, {1, -1, 0, {0, 255, 0, 255}}, {-1, 1, 0, {0, 255, 0, 255}}};
    DynamicVBOChunkHandle last;
    for (int frame = 0; frame < 3000; ++frame)
    {
        Device().BeginFrame();
        UseProgram(program, params, ScaleStream(*params, 1.0f));
        DynamicVBOChunkHandle handle;
        // A chunk has a fixed order of use: get it, write through its pointer, release it with the
        // number of vertices really written, then draw it. After the release the pointer may no
        // longer be written through.
        ASSERT_TRUE(vbo.GetChunk(sizeof(DeviceColoredVertex), 3, 0, kPrimitiveTriangles, handle));
        std::memcpy(handle.vbPtr, triangle, sizeof(triangle));
        vbo.ReleaseChunk(handle, 3, 0);
        vbo.DrawChunk(handle, 0x5, 0x5, declaration, nullptr, 0);
        // The frame renderer's order: the step after every display drew
        // recycles the pooled buffers and moves the dynamic geometry on.
        ASSERT_TRUE(Device().AfterRenderFrame());
        AdvanceDynamicGeometryFrame(Device());
        Device().EndFrame();
        Device().PresentFrame(0);
        last = handle;
    }
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), Pixel(1, 1)) << "every frame drew";
    // Each frame needs 3 * 16 = 48 bytes. If the dynamic geometry did not move on between frames,
    // the chunks would pile up until more buffers were needed.
    EXPECT_EQ(1u, vbo.GetVertexBufferCount()) << "one small chunk a frame fits one buffer";
    EXPECT_EQ(0, last.GetIndex());
    // Free and pending pool buffers are counted together, as a buffer waiting for the GPU takes
    // memory just like a free one.
    EXPECT_LT(GetBufferPool()->GetFreeCount() + GetBufferPool()->GetPendingCount(), 8u);
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// A vertex array object belongs to one context, so each context record needs its own. Making a
// second record current for the first time must generate exactly one.
TEST_F(GLESDeviceTest, EachContextRecordMakesOneVertexArrayObject)
{
    const GLNativeContext second = 0x5eed;
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    Device().SetActiveContext(second);
    recorder.Detach();
    EXPECT_EQ(2u, Device().GetContextCount());
    EXPECT_EQ(1u, recorder.Count("glGenVertexArrays")) << recorder.Describe();
    const GLuint name = Device().GetContextVertexArray().name;
    // GL counts a generated name as a vertex array only once it has been bound, so this also shows
    // that the device bound it.
    EXPECT_TRUE(GL().glIsVertexArray(name)) << "the generated name names an object at once";

    recorder.Clear();
    recorder.Attach(Device().Api());
    // Switching between the two known records must only reuse what they have; a name generated at
    // each switch would leak one object a time.
    Device().SetActiveContext(1);
    Device().SetActiveContext(second);
    Device().SetActiveContext(1);
    recorder.Detach();
    EXPECT_EQ(0u, recorder.Count("glGenVertexArrays")) << "known records keep theirs";
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// ---- Textures -------------------------------------------------------------------------------

class GLESDeviceTextureTest : public GLESDeviceTest
{
};

// The same picture is given once as RGBA and once with alpha first, and both must give the same
// four colours. The 2x2 texture fills the 32x16 target, so each texel covers 16x8 pixels and the
// samples are taken well inside them.
TEST_F(GLESDeviceTextureTest, UploadedTexelsReadBackInEveryQuadrant)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> texels; // 2x2, bottom row first
    };
    const Case cases[] = {
        {kTexFormatRGBA32, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        // Stored alpha first: converted to RGBA on upload.
        {kTexFormatARGB32, {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255}},
    };
    const std::array<uint8_t, 4> expected[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (const Case& c : cases)
    {
        const TextureID texture = Device().CreateTextureID();
        Device().UploadTexture2D(texture, kTexDim2D, c.texels.data(), c.texels.size(), 2, 2, c.format, 1, 0, 0, 0);
        DrawTexture(texture);
        EXPECT_EQ(expected[0], Pixel(2, 2)) << c.format;
        EXPECT_EQ(expected[1], Pixel(kWidth - 2, 2)) << c.format;
        EXPECT_EQ(expected[2], Pixel(2, kHeight - 2)) << c.format;
        EXPECT_EQ(expected[3], Pixel(kWidth - 2, kHeight - 2)) << c.format;
        Device().DeleteTexture(texture);
        // A deleted texture must also leave the ID map; a null pointer shows that the ID no longer
        // leads to a GL name.
        EXPECT_EQ(nullptr, Device().GetNativeTexturePointer(texture));
    }
}

// A converted texture taller than one band of rows goes up band by band:
// rows on both sides of a band's edge, and both halves of each row, land
// where they belong.
TEST_F(GLESDeviceTextureTest, ConvertedTexturesTallerThanABandReadBackWhole)
{
    // The 300 rows go up as 128 + 128 + 44. The pixels read below come from about rows 46 and 271,
    // in the first and the last band, and from columns 40 and 488, one in each half of a row.
    const int width = 512, height = 300; // 2 KB rows: 128 rows a band
    std::vector<uint8_t> texels;
    texels.reserve(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Alpha, red, green, blue: red below row 150, blue above; green on the right.
            const uint8_t argb[4] = {255, uint8_t(y < 150 ? 255 : 0), uint8_t(x < width / 2 ? 0 : 255), uint8_t(y < 150 ? 0 : 255)};
            texels.insert(texels.end(), argb, argb + 4);
        }
    const TextureID texture = Device().CreateTextureID();
    Device().UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), width, height, kTexFormatARGB32, 1, 0, 0, 0);
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    DrawTexture(texture);
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), Pixel(2, 2));
    EXPECT_EQ((std::array<uint8_t, 4>{255, 255, 0, 255}), Pixel(kWidth - 2, 2));
    EXPECT_EQ((std::array<uint8_t, 4>{0, 0, 255, 255}), Pixel(2, kHeight - 2));
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 255, 255}), Pixel(kWidth - 2, kHeight - 2));
    Device().DeleteTexture(texture);
}

// Immutable storage cannot change: uploading another size, format or level
// count into a texture replaces its GL texture, while the same ones keep it.
TEST_F(GLESDeviceTextureTest, ReuploadingAtAnotherSizeOrFormatReplacesTheStorage)
{
    // The texture starts as 2x2 and each case then builds on the storage left by the one before:
    // first another size, then only another number of levels, then another size and format.
    const TextureID texture = Device().CreateTextureID();
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    Device().UploadTexture2D(texture, kTexDim2D, red.data(), red.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    const void* first = Device().GetNativeTexturePointer(texture);
    Device().UploadTexture2D(texture, kTexDim2D, red.data(), red.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(first, Device().GetNativeTexturePointer(texture)) << "the same size keeps its storage";
    struct Case
    {
        int width, height;
        TextureFormat format;
        int mips;
        std::vector<uint8_t> texels;
        std::array<uint8_t, 4> expected;
    };
    std::vector<uint8_t> green4x4;
    for (int i = 0; i < 16; ++i)
        green4x4.insert(green4x4.end(), {0, 255, 0, 255});
    // Three levels of RGBA lie one after the other: 64 bytes for 4x4, 16 for 2x2 and 4 for 1x1.
    // The loop sets blue and alpha in each texel.
    std::vector<uint8_t> blueMips(4 * 4 * 4 + 2 * 2 * 4 + 4);
    for (size_t i = 0; i < blueMips.size(); i += 4)
        blueMips[i + 2] = blueMips[i + 3] = 255;
    const Case cases[] = {
        {4, 4, kTexFormatRGBA32, 1, green4x4, {0, 255, 0, 255}},
        {4, 4, kTexFormatRGBA32, 3, blueMips, {0, 0, 255, 255}},
        {2, 2, kTexFormatRGBAHalf, 1, std::vector<uint8_t>(32, 0), {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Device().UploadTexture2D(texture, kTexDim2D, c.texels.data(), c.texels.size(), c.width, c.height, c.format, c.mips, 0, 0, 0);
        EXPECT_TRUE(TakeGLErrors(Device().Api()).empty()) << c.width << "x" << c.height << " format " << c.format;
        DrawTexture(texture);
        EXPECT_EQ(c.expected, Pixel(3, 3)) << c.width << "x" << c.height << " format " << c.format;
    }
    Device().DeleteTexture(texture);
}

namespace
{
// A driver that hands a deleted texture name to the next texture.
PFNGLGENTEXTURESPROC s_RealGenTextures = nullptr;
// The driver's own functions, saved by the test before the two below take their place.
PFNGLDELETETEXTURESPROC s_RealDeleteTextures = nullptr;
GLuint s_FreedTexture = 0;

// Really deletes the texture, then keeps its name for the next request. Deletions of several names
// at once pass through without being kept.
void GL_APIENTRY ReusingDeleteTextures(GLsizei count, const GLuint* names)
{
    s_RealDeleteTextures(count, names);
    if (count == 1)
        s_FreedTexture = names[0];
}

// OpenGL ES lets a name be bound that glGenTextures did not just return, so handing out the freed
// one is allowed and gives a new, empty texture under the old name.
void GL_APIENTRY ReusingGenTextures(GLsizei count, GLuint* names)
{
    if (count == 1 && s_FreedTexture != 0)
    {
        names[0] = s_FreedTexture;
        s_FreedTexture = 0;
        return;
    }
    s_RealGenTextures(count, names);
}
} // namespace

// Deleting a bound texture makes GL unbind it. A layer that still believed the name to be bound
// would skip the next bind when the same name comes back, and the new texture would never be
// attached.
TEST_F(GLESDeviceTextureTest, AReuploadGivenTheDeletedNameBackIsStillBound)
{
    GLFunctionsGLES& gl = Device().Api().MutableApi();
    s_RealGenTextures = gl.glGenTextures;
    s_RealDeleteTextures = gl.glDeleteTextures;
    s_FreedTexture = 0;
    gl.glGenTextures = &ReusingGenTextures;
    gl.glDeleteTextures = &ReusingDeleteTextures;

    const TextureID texture = Device().CreateTextureID();
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    Device().UploadTexture2D(texture, kTexDim2D, red.data(), red.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    // This draw leaves the texture bound on its unit, which is the state the reupload has to cope
    // with.
    DrawTexture(texture);
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), Pixel(3, 3));
    const void* first = Device().GetNativeTexturePointer(texture);

    std::vector<uint8_t> green;
    for (int i = 0; i < 16; ++i)
        green.insert(green.end(), {0, 255, 0, 255});
    Device().UploadTexture2D(texture, kTexDim2D, green.data(), green.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(first, Device().GetNativeTexturePointer(texture)) << "new storage under the same name";
    DrawTexture(texture);
    EXPECT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), Pixel(3, 3));
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());

    // The texture goes while the replaced functions are still in place, then the driver's own are
    // put back for the fixture's clean-up.
    Device().DeleteTexture(texture);
    gl.glGenTextures = s_RealGenTextures;
    gl.glDeleteTextures = s_RealDeleteTextures;
}

TEST_F(GLESDeviceTextureTest, TextureDataShorterThanItsLevelsIsNotReadPast)
{
    const TextureID texture = Device().CreateTextureID();
    // Level 0 of 4x4 RGBA takes all 64 bytes, so level 1 would begin exactly where the data ends.
    // The device has to stop there with a message and not read on.
    std::vector<uint8_t> texels(4 * 4 * 4, 200); // level 0 of 4x4 only, three levels claimed
    LogCapture log;
    Device().UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0, 0);
    EXPECT_TRUE(log.Contains("ends inside mip level 1"));
    // A texture 1048576 texels wide and 4 high would need 16 MB, while 64 bytes are given, so it
    // is refused.
    Device().UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 1 << 20, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_TRUE(log.Contains("refused"));
    Device().DeleteTexture(texture);
}

// Runs in the normal driver and again with S3TC taken away: either way the
// texture samples as its colour, and only without S3TC is it decompressed.
TEST_F(GLESDeviceTextureTest, DXT5TexturesSampleTheSameWithOrWithoutS3TC)
{
    // One 4x4 block: alpha 255 throughout, colour 0 red for every texel.
    const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // The path is chosen by what the driver offers. The environment variable is read as a second
    // opinion: if it takes the extension away, the capability must be off as well.
    const bool native = GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] != 0;
    const char* forced = std::getenv("MESA_EXTENSION_OVERRIDE");
    const bool withoutS3TC = forced != nullptr && std::string(forced).find("-GL_EXT_texture_compression_s3tc") != std::string::npos;
    EXPECT_TRUE(!withoutS3TC || !native);
    const TextureID texture = Device().CreateTextureID();
    std::string console;
    {
        ConsoleCapture capture;
        Device().UploadTexture2D(texture, kTexDim2D, block, sizeof(block), 4, 4, kTexFormatDXT5, 1, 0, 0, 0);
        console = capture.Text();
    }
    // With native support there must be no warning at all; without it the warning has to stand at
    // the very start of the console text, position 0.
    EXPECT_EQ(native ? std::string::npos : 0u, console.find("WARNING: DXT texture format is not supported, decompressing texture\n")) << console;
    DrawTexture(texture);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    EXPECT_EQ(red, Pixel(5, 5));
    Device().DeleteTexture(texture);
}

// Each layer of an array lands in its own layer, compressed or not, with or
// without S3TC.
TEST_F(GLESDeviceTextureTest, ArrayLayersUploadIntoTheirOwnLayers)
{
    // Samples layer 0 in the left half of the 32-pixel target and layer 1 in the right half, so
    // one draw shows both. The array sampler has no default precision in OpenGL ES, hence the
    // precision line.
    const char* const layerProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump sampler2DArray;
out vec4 color;
uniform sampler2DArray _Layers;
void main() { color = texture(_Layers, vec3(0.5, 0.5, gl_FragCoord.x < 16.0 ? 0.0 : 1.0)); }
#endif
)";
    struct Case
    {
        TextureFormat format;
        int size;
        std::vector<uint8_t> layers; // red, then green
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 1, {255, 0, 0, 255, 0, 255, 0, 255}},
        {kTexFormatDXT5, 4, {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0,
                             255, 255, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const TextureID texture = Device().CreateTextureID();
        {
            ConsoleCapture quiet; // the decompression warning without S3TC
            // The layers lie back to back in one vector, so half its size is the size of one
            // layer. For the compressed case that is one 16-byte block.
            Device().UploadTexture2DArray(texture, c.layers.data(), c.layers.size() / 2, c.size, c.size, 2, c.format, 1, 0, 0);
        }
        DrawTexture(texture, layerProgram, kTexDim2DArray);
        const std::array<uint8_t, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
        EXPECT_EQ(red, Pixel(5, 5)) << c.format;
        EXPECT_EQ(green, Pixel(kWidth - 5, 5)) << c.format;
        EXPECT_TRUE(TakeGLErrors(Device().Api()).empty()) << c.format;
        Device().DeleteTexture(texture);
    }
}

// Mesa's OpenGL ES 3.2 has cube-map arrays: the device says so, and each
// face of each cube lands in its own layer.
TEST_F(GLESDeviceTextureTest, CubeMapArraysAreReportedAndEveryFaceLandsInItsLayer)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool es32 = caps.glMajorVersion > 3 || (caps.glMajorVersion == 3 && caps.glMinorVersion >= 2);
    // Cube-map arrays came into the core with OpenGL ES 3.2; an older context may offer them
    // through either extension. With none of these there is nothing to test.
    if (!es32 && !Device().Api().QueryExtension("GL_EXT_texture_cube_map_array") && !Device().Api().QueryExtension("GL_OES_texture_cube_map_array"))
        GTEST_SKIP() << "the context has no cube-map arrays";
    ASSERT_TRUE(caps.supportsCubeArrayTextures);
    const char* const cubeArrayProgram = R"(#version 320 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump samplerCubeArray;
out vec4 color;
uniform samplerCubeArray _Cubes;
void main()
{
    // Left: +X of cube 1. Right: -Y of cube 0.
    color = gl_FragCoord.x < 16.0 ? texture(_Cubes, vec4(1.0, 0.0, 0.0, 1.0)) : texture(_Cubes, vec4(0.0, -1.0, 0.0, 0.0));
}
#endif
)";
    // Two cubes of 1x1 faces; layer-face f = cube * 6 + face is (40 face, 200 cube, 7, 255).
    std::vector<uint8_t> faces;
    for (int cube = 0; cube < 2; ++cube)
        for (int face = 0; face < 6; ++face)
            faces.insert(faces.end(), {uint8_t(40 * face), uint8_t(200 * cube), 7, 255});
    const TextureID texture = Device().CreateTextureID();
    Device().UploadTextureCubeArray(texture, faces.data(), 4, 1, 2, kTexFormatRGBA32, 1, 0, 0);
    DrawTexture(texture, cubeArrayProgram, kTexDimCubeArray);
    // +X is face 0, so in cube 1 it is layer 6 with the colour (0, 200). -Y is face 3, so in cube
    // 0 it is layer 3 with the colour (120, 0).
    const std::array<uint8_t, 4> plusXOfCube1 = {0, 200, 7, 255}, minusYOfCube0 = {120, 0, 7, 255};
    EXPECT_EQ(plusXOfCube1, Pixel(5, 5));
    EXPECT_EQ(minusYOfCube0, Pixel(kWidth - 5, 5));
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    LogCapture log;
    // 268435456 cubes of six 4-byte faces would take over 6 GB, more than 32 bits can count. The
    // upload must be refused by its size before the data is touched.
    Device().UploadTextureCubeArray(texture, faces.data(), 4, 1, 1 << 28, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_TRUE(log.Contains("OpenGL: cube-map array of 268435456 cube maps refused"));
    Device().DeleteTexture(texture);
}

// An RGBA32 texel has 4 bytes and a half-float one 8, so a copy between them has no meaning and is
// refused with a message. A destination ID without a texture gets a message of its own.
TEST_F(GLESDeviceTextureTest, CopiesNeedTheSameFormatGroup)
{
    const TextureID rgba = Device().CreateTextureID(), half = Device().CreateTextureID(), other = Device().CreateTextureID();
    const std::vector<uint8_t> texels(16, 7);
    const std::vector<uint8_t> halves(32, 0);
    Device().UploadTexture2D(rgba, kTexDim2D, texels.data(), texels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(other, kTexDim2D, texels.data(), texels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(half, kTexDim2D, halves.data(), halves.size(), 2, 2, kTexFormatRGBAHalf, 1, 0, 0, 0);
    LogCapture log;
    Device().CopyTexture(rgba, half);
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture can only copy between same texture format groups"));
    Device().CopyTexture(rgba, TextureID(999999));
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture could not find destination GL texture object."));
    // The two expected messages are cleared away, so the empty log below speaks for the last,
    // permitted copy alone.
    log.Clear();
    Device().CopyTexture(rgba, other);
    EXPECT_TRUE(log.Messages().empty());
    for (TextureID id : {rgba, half, other})
        Device().DeleteTexture(id);
}

TEST_F(GLESDeviceTextureTest, ReadbackIsClippedToTheImage)
{
    // The image is 4x4 and starts out as all 9s. Reading 8x8 pixels to position (2, 2) leaves only
    // a 2x2 corner that fits. Texel (2, 2) must turn green, and texel (1, 1) outside the corner
    // must keep its 9.
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    ImageRef image(4, 4, 16, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(Device().ReadbackImage(image, 0, 0, 8, 8, 2, 2));
    EXPECT_EQ(255, pixels[(2 * 4 + 2) * 4 + 1]);
    EXPECT_EQ(9, pixels[(1 * 4 + 1) * 4 + 1]);
    // At x = 4 nothing of the rectangle falls into the image, and an empty read counts as a
    // failure.
    EXPECT_FALSE(Device().ReadbackImage(image, 0, 0, 8, 8, 4, 0));
}

// ---- Skinning -------------------------------------------------------------------------------

TEST_F(GLESDeviceTest, TransformFeedbackMovesVerticesByTheirBones)
{
    // Matrices are stored by columns, so elements 12 to 14 are the translation. Bone 0 moves by
    // (1, 2, 3) and bone 1 by (-1, 0, 0).
    GPUSkinPoseBuffer* pose = Device().CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    Matrix4x4f bones[2];
    bones[0].SetIdentity();
    bones[0].m_Data[12] = 1.0f;
    bones[0].m_Data[13] = 2.0f;
    bones[0].m_Data[14] = 3.0f;
    bones[1].SetIdentity();
    bones[1].m_Data[12] = -1.0f;
    Device().UpdateSkinPoseBuffer(pose, bones, 2);
    // Two bones were given, but the pose makes room for them in steps of eight.
    EXPECT_EQ(8, pose->GetBoneCount());
    const float positions[6] = {0, 0, 0, 1, 0, 0};
    const uint32_t boneIndices[2] = {0, 1};
    VertexBuffer* source = MakeVertexBuffer(positions, sizeof(positions));
    VertexBuffer* influences = MakeVertexBuffer(boneIndices, sizeof(boneIndices));
    VertexBuffer* destination = Device().CreateVertexBuffer();
    m_Buffers.push_back(destination);
    // The destination gets its size but no data, as the skinning pass is what fills it.
    Device().UpdateBuffer(destination, 3, 0, sizeof(positions), nullptr, 0);
    Device().SkinOnGPU(VertexStreamSource{source, 12}, influences, pose, destination, 2, 1, 1, true);
    // The result is read from the buffer the GPU wrote, through a mapping. The pointer is valid
    // only until Unmap, so the comparison comes before it.
    DataBufferGLES* written = Device().GetWritableBuffer(destination, sizeof(positions));
    ASSERT_NE(nullptr, written);
    const float* result = static_cast<const float*>(written->Map(0, sizeof(positions), GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, result);
    // Vertex 0 at the origin follows bone 0 to (1, 2, 3); vertex 1 at (1, 0, 0) follows bone 1
    // back to the origin.
    const float expected[6] = {1, 2, 3, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(expected[i], result[i]) << i;
    written->Unmap();
    Device().DeleteGPUSkinPoseBuffer(pose);
}

// Without room for the bones in uniforms or a uniform buffer they go through
// a float texture, one of three in turn so the GPU may still read the others.
TEST_F(GLESDeviceTest, BonesInATextureSkinAlikeAndCycleThroughThreeTextures)
{
    // Eight bones need at least 8 * 12 = 96 components, far more than 40, and the uniform buffer
    // is taken away as well. Both settings are in the shared capability record, which TearDown
    // resets.
    GetGraphicsCaps().gles.maxVertexUniformComponents = 40;
    GetGraphicsCaps().gles.hasUniformBuffer = false;
    GPUSkinPoseBuffer* pose = Device().CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    const float positions[6] = {0, 0, 0, 1, 0, 0};
    const uint32_t boneIndices[2] = {0, 1};
    VertexBuffer* source = MakeVertexBuffer(positions, sizeof(positions));
    VertexBuffer* influences = MakeVertexBuffer(boneIndices, sizeof(boneIndices));
    std::vector<int64_t> textures;
    // Four runs are needed to see the cycle close: the first three must use different textures and
    // the fourth the first one again.
    for (int run = 0; run < 4; ++run)
    {
        Matrix4x4f bones[2];
        bones[0].SetIdentity();
        bones[0].m_Data[12] = float(run);
        bones[1].SetIdentity();
        bones[1].m_Data[13] = -float(run);
        VertexBuffer* destination = Device().CreateVertexBuffer();
        m_Buffers.push_back(destination);
        Device().UpdateBuffer(destination, 3, 0, sizeof(positions), nullptr, 0);
        GLCallRecorder recorder;
        recorder.Attach(Device().Api());
        Device().UpdateSkinPoseBuffer(pose, bones, 2);
        Device().SkinOnGPU(VertexStreamSource{source, 12}, influences, pose, destination, 2, 1, 1, true);
        recorder.Detach();
        // The texture this run wrote and read.
        int64_t texture = 0;
        // Binds of 0 only release a unit and are passed over. The others must all name one
        // texture, because upload and skinning of a run have to use the same one.
        for (const GLRecordedCall& bind : recorder.CallsTo("glBindTexture"))
            if (bind.Int(1) != 0)
            {
                EXPECT_TRUE(texture == 0 || texture == bind.Int(1)) << recorder.Describe();
                texture = bind.Int(1);
            }
        textures.push_back(texture);
        DataBufferGLES* written = Device().GetWritableBuffer(destination, sizeof(positions));
        ASSERT_NE(nullptr, written);
        const float* result = static_cast<const float*>(written->Map(0, sizeof(positions), GL_MAP_READ_BIT));
        ASSERT_NE(nullptr, result);
        // Vertex 0 moves by the run's number along x and vertex 1 by the same amount down y. A
        // pose left over from the run before would therefore show up as a wrong number.
        const float expected[6] = {float(run), 0, 0, 1, -float(run), 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(expected[i], result[i]) << "run " << run << " value " << i;
        written->Unmap();
    }
    // The first check matters for the others: 0 would mean that no texture was bound and the bones
    // took some other way.
    EXPECT_NE(0, textures[0]);
    EXPECT_NE(textures[0], textures[1]);
    EXPECT_NE(textures[1], textures[2]);
    EXPECT_NE(textures[0], textures[2]);
    EXPECT_EQ(textures[0], textures[3]);
    Device().DeleteGPUSkinPoseBuffer(pose);
}

// A count is rounded up to the next multiple of eight, so 1 gives 8 and 17 gives 24. Poses of
// similar size can then share one shader.
TEST(TransformFeedbackSkinning, BoneCountsRoundUpToEights)
{
    EXPECT_EQ(8, TransformFeedbackSkinningGLES::RoundBoneCount(1));
    EXPECT_EQ(24, TransformFeedbackSkinningGLES::RoundBoneCount(17));
    // Attribute locations are given out in sequence. The mask 0x83 has three bits set; two of
    // those inputs take locations 0 and 1, the bone indices and weights follow at 2 and 3, and the
    // tangent comes after them at 4.
    const std::string text = TransformFeedbackSkinningGLES::VertexShaderSource(8, 2, 0x83, TFMethod::kUniform, true);
    EXPECT_NE(std::string::npos, text.find("layout(location=2) in ivec2 in_boneIndices;\nlayout(location=3) in vec2  in_boneWeights;\n"));
    EXPECT_NE(std::string::npos, text.find("layout(location=4) in vec4 in_tangent;\n"));
}

namespace
{
// What the replaced driver functions saw: page commitments in argument order, and for each filled
// region its x, y, width and height.
std::vector<std::array<int64_t, 9>> s_SparseCommitments;
std::vector<std::array<int64_t, 4>> s_SparseRegions;
void GL_APIENTRY SparseTileSize(GLenum, GLenum, GLenum, GLsizei, GLint* value) { *value = 256; }
void GL_APIENTRY SparseLevels(GLenum, GLenum, GLint* value) { *value = 3; }
void GL_APIENTRY SparseParameter(GLenum, GLenum, GLint) {}
void GL_APIENTRY SparseStorage(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY SparseCommit(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLboolean commit)
{
    s_SparseCommitments.push_back({target, level, x, y, z, w, h, d, commit});
}
void GL_APIENTRY SparseRegion(GLenum, GLint, GLint x, GLint y, GLsizei w, GLsizei h, GLenum, GLenum, const void*)
{
    s_SparseRegions.push_back({x, y, w, h});
}
} // namespace

// A sparse texture commits and fills its pages tile by tile; a tile without
// data gives its pages back; the levels past the tiled ones are committed
// from the start. The driver side is stood in (Mesa has no sparse textures).
TEST_F(GLESDeviceTest, SparseTexturesCommitAndFillTheirPagesTileByTile)
{
    GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    const bool savedSparse = caps.hasSparseTexture;
    caps.hasSparseTexture = true;
    GLFunctionsGLES& api = Device().Api().MutableApi();
    // The whole function table is copied, so one assignment at the end puts back the six entries
    // replaced here.
    const GLFunctionsGLES saved = api;
    api.glGetInternalformativ = &SparseTileSize;
    api.glGetTexParameteriv = &SparseLevels;
    api.glTexParameteri = &SparseParameter;
    api.glTexStorage2D = &SparseStorage;
    api.glTexPageCommitment = &SparseCommit;
    api.glTexSubImage2D = &SparseRegion;
    s_SparseCommitments.clear();
    s_SparseRegions.clear();

    const TextureID id = Device().CreateTextureID();
    {
        LogCapture log;
        // A refused texture reports tiles of 1x1 and is not entered as sparse, so later tile
        // uploads to this ID find nothing to write to.
        const SparseTextureInfo refused = Device().CreateSparseTexture(id, 1000, 1024, kTexFormatRGBA32, 5, false);
        EXPECT_EQ(refused.tileWidth, 1);
        EXPECT_EQ(refused.tileHeight, 1);
        EXPECT_FALSE(Device().IsSparseTexture(id));
        EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size."));
    }
    const SparseTextureInfo info = Device().CreateSparseTexture(id, 1024, 1024, kTexFormatRGBA32, 5, false);
    EXPECT_EQ(info.tileWidth, 256);
    EXPECT_EQ(info.tileHeight, 256);
    ASSERT_TRUE(Device().IsSparseTexture(id));
    ASSERT_EQ(s_SparseCommitments.size(), 1u) << "the mip tail";
    // The tail's commitment is dropped from the list, so that what follows shows the tiles only.
    s_SparseCommitments.clear();

    const std::vector<uint8_t> tile(256 * 256 * 4, 7);
    // Tile (1, 2) of level 0 starts at texel (256, 512). The next call passes no data for the same
    // tile and so gives its pages back. The third writes level 3, which is 1024 >> 3 = 128 texels
    // wide and part of the tail.
    Device().UploadSparseTextureTile(id, 1, 2, 0, tile.data(), int(tile.size()), 256 * 4);
    Device().UploadSparseTextureTile(id, 1, 2, 0, nullptr, 0, 0);
    Device().UploadSparseTextureTile(id, 0, 0, 3, tile.data(), int(tile.size()), 256 * 4);
    {
        LogCapture log;
        Device().UploadSparseTextureTile(id, 0, 0, 0, tile.data(), 16, 256 * 4);
        EXPECT_TRUE(log.Contains("OpenGL: sparse tile of 256x256 needs 262144 bytes, 16 given; refused"));
    }
    // The first two entries are the same tile, committed and released. Level 3 adds none, as the
    // tail is already committed. The last entry is the tile at (0, 0), whose pages are committed
    // although its 16 bytes are then refused.
    const std::vector<std::array<int64_t, 9>> commitments = {
        {GL_TEXTURE_2D, 0, 256, 512, 0, 256, 256, 1, GL_TRUE},
        {GL_TEXTURE_2D, 0, 256, 512, 0, 256, 256, 1, GL_FALSE},
        {GL_TEXTURE_2D, 0, 0, 0, 0, 256, 256, 1, GL_TRUE},
    };
    EXPECT_EQ(s_SparseCommitments, commitments);
    // Two regions for four uploads: neither the released tile nor the refused one writes any
    // texels.
    const std::vector<std::array<int64_t, 4>> regions = {{256, 512, 256, 256}, {0, 0, 128, 128}};
    EXPECT_EQ(s_SparseRegions, regions);

    Device().DeleteTexture(id);
    EXPECT_FALSE(Device().IsSparseTexture(id));
    // After the texture is deleted its ID is no longer sparse, and an upload must not reach the
    // driver with a dead name.
    s_SparseCommitments.clear();
    Device().UploadSparseTextureTile(id, 0, 0, 0, tile.data(), int(tile.size()), 256 * 4);
    EXPECT_TRUE(s_SparseCommitments.empty());
    api = saved;
    caps.hasSparseTexture = savedSparse;
}

// The shell's framebuffer is registered once, with slice and face unnamed;
// callers name a flat target's slice and face as 0 or -1. Every spelling
// reaches the registered framebuffer, and none makes one of its own: a
// window's framebuffer has no attachments the device could remake.
TEST_F(GLESDeviceTest, TheShellsFramebufferIsFoundUnderEverySpellingOfAFlatTarget)
{
    // Recording covers all four combinations of slice and face, so one framebuffer generated by
    // any of them is found at the end.
    GLCallRecorder recorder;
    recorder.Attach(Device().Api());
    for (const int slice : {-1, 0})
    {
        for (const int face : {-1, 0})
        {
            RenderSurfaceSetup setup = BackBufferSetup();
            setup.depthSlice = slice;
            setup.cubeFace = face;
            EXPECT_EQ(m_Framebuffer, Device().GetFramebuffers().FindFramebuffer(setup).name) << "slice " << slice << ", face " << face;
            Device().SetRenderTargets(setup);
            // Setting a target only notes it; this call makes the bind happen, so that the binding
            // can be read without drawing.
            Device().GetFramebuffers().ApplyPendingRenderTarget();
            EXPECT_EQ(m_Framebuffer, Device().Api().GetFramebufferBinding(0).name) << "slice " << slice << ", face " << face;
        }
    }
    recorder.Detach();
    EXPECT_EQ(0u, recorder.Count("glGenFramebuffers")) << recorder.Describe();
}

// The shell may still be showing the last frame from the back buffer when a
// frame begins. The device waits for it once a frame, when the frame first
// draws into the back buffer: render textures before that go on meanwhile.
TEST_F(GLESDeviceTest, AFrameWaitsForTheShownFrameWhenItFirstDrawsIntoTheBackBuffer)
{
    // The counter is static so that the hook, a lambda without captures, can reach it. It is set
    // to zero separately because a static keeps its value when the test is run again in one
    // process.
    static int waits = 0;
    waits = 0;
    ShellEngineHooks hooks{};
    hooks.waitForPresent = []() { ++waits; };
    SetShellEngineHooks(&hooks);
    RenderSurfaceBase* color = Device().CreateRenderColorSurface(Device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceSetup texture;
    texture.color[0] = color;
    texture.colorCount = 1;
    texture.cubeFace = -1;

    // Beginning a frame must not wait by itself, nor must clearing a render texture. The wait
    // comes with the first clear of the back buffer.
    Device().BeginFrame();
    EXPECT_EQ(0, waits);
    Device().SetRenderTargets(texture);
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(0, waits) << "a render texture waited for the shown frame";
    Device().SetRenderTargets(BackBufferSetup());
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(1, waits);
    // Leaving the back buffer and coming back to it in the same frame must not wait a second time.
    Device().SetRenderTargets(texture);
    Device().SetRenderTargets(BackBufferSetup());
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    Device().EndFrame();
    EXPECT_EQ(1, waits) << "one wait a frame";

    // A frame that leaves the back buffer alone has nothing to wait for (the
    // shell waits before it presents); the next one waits once again.
    Device().BeginFrame();
    Device().SetRenderTargets(texture);
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Device().EndFrame();
    EXPECT_EQ(1, waits);
    // The frame before did not wait, and that must not carry over: this one waits once, on its
    // first of two visits to the back buffer, which brings the sum to 1 + 0 + 1 = 2.
    Device().BeginFrame();
    Device().SetRenderTargets(BackBufferSetup());
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    Device().SetRenderTargets(texture);
    Device().SetRenderTargets(BackBufferSetup());
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    Device().EndFrame();
    EXPECT_EQ(2, waits);

    // The hooks structure is local to this test, so it is unregistered before the device is used
    // again.
    SetShellEngineHooks(nullptr);
    Device().SetRenderTargets(BackBufferSetup());
    Device().DestroyRenderSurface(color);
}
