// Display surfaces on a real OpenGL ES 3 context (Mesa, surfaceless EGL): which
// framebuffers a rebuild makes, what reaches the on-screen buffer at present
// (straight, copied from an off-screen target, resolved from multisampling),
// rendering-resolution requests, and screens coming and going.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "Classes/UI/NorvaView.h"
#include "Platform/Shell/HeadlessShellPlatform.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
constexpr int32_t kScreenWidth = 64;
constexpr int32_t kScreenHeight = 32;
// Backs the pointer that GraphicsAPIs hands out, so it has to be static; it is filled before
// SelectRenderingAPI asks.
std::vector<int32_t> s_GraphicsAPIs;
int s_CameraDetaches = 0;

// Writes the length through count and lends the vector's own storage; the pointer holds until
// s_GraphicsAPIs is next changed.
const int32_t* GraphicsAPIs(int* count)
{
    *count = int(s_GraphicsAPIs.size());
    return s_GraphicsAPIs.data();
}

class DisplaySurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellProcessState();
        s_GraphicsAPIs = {11};
        s_CameraDetaches = 0;
        EngineEntryPhases phases = {};
        phases.getGraphicsAPIs = &GraphicsAPIs;
        SetEngineEntryPhases(&phases);
        m_Headless = std::make_unique<HeadlessShellPlatform>(kScreenWidth, kScreenHeight, std::vector<TapeEvent>());
        m_Device = std::make_unique<ScopedNullDevice>();
        m_Controller = std::make_unique<NorvaAppController>(m_Headless->Platform(&m_Clock), "/bundle", ApplicationInfo());
        m_Controller->SelectRenderingAPI();
        // 11 alone in the list leads to API 3. Being an ASSERT, this ends SetUp on a mismatch
        // before the rendering set-up, and gtest then skips the test body but still runs TearDown.
        ASSERT_EQ(3, m_Controller->SelectedRenderingAPI());
        InitRenderingGLES(3);
        DisplayManager::Initialize(*m_Headless);
        m_Display = DisplayManager::Instance()->mainDisplay();
        m_View = std::make_unique<NorvaView>(kScreenWidth, kScreenHeight, 1.0);
        m_Display->CreateWithWindowAndView(m_View.get());
    }

    void TearDown() override
    {
        SetDisplaySurfaceServices(nullptr);
        // The controller was built on the headless platform, so it goes first and the platform
        // last, after the device and the view.
        m_Controller.reset();
        m_Device.reset();
        m_View.reset();
        m_Headless.reset();
        ResetShellProcessState();
    }

    // Rebuilds in place: the returned reference stays good across later calls, and tests read new
    // values through it after a second Rebuild or a Present. A width and height of -1 stand for
    // the screen's own 64 x 32.
    NorvaDisplaySurfaceGLES& Rebuild(int32_t samples, int32_t width, int32_t height, int32_t disableDepth = 0)
    {
        const RenderingSurfaceParams params = {samples, width, height, 0, disableDepth, 0};
        m_Display->RecreateSurface(params);
        return *m_Display->surfaceGLES();
    }

    // Fills what the engine renders into, presents, and reads the screen back.
    std::array<uint8_t, 4> PresentColor(const float rgba[4])
    {
        NorvaDisplaySurfaceGLES& surface = *m_Display->surfaceGLES();
        ClearRenderingSurfaceGLES(&surface, rgba);
        m_Display->Present();
        // Four bytes a pixel, so 64 x 32 needs 8192 bytes; the size is the screen's and not the
        // target's, because the screen is read back.
        std::vector<uint8_t> pixels(size_t(surface.systemW) * surface.systemH * 4);
        EXPECT_TRUE(ReadSystemPixelsGLES(&surface, pixels.data()));
        // Compares each byte with the same channel of the first pixel: byte 9 with byte 1, since 9
        // % 4 is 1. The break keeps a wrong frame to one failure line.
        for (size_t i = 4; i < pixels.size(); ++i)
            if (pixels[i] != pixels[i % 4])
            {
                ADD_FAILURE() << "the screen is not one colour at byte " << i;
                break;
            }
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }

    NoWaitClock m_Clock;
    std::unique_ptr<HeadlessShellPlatform> m_Headless;
    std::unique_ptr<ScopedNullDevice> m_Device;
    std::unique_ptr<NorvaAppController> m_Controller;
    std::unique_ptr<NorvaView> m_View;
    DisplayConnection* m_Display = nullptr;
};

// The channels are 0 or 1, which become exactly 0 or 255 in eight bits, so the byte comparison
// needs no tolerance even after scaling or resolving.
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const std::array<uint8_t, 4> kRedBytes = {255, 0, 0, 255};
const std::array<uint8_t, 4> kGreenBytes = {0, 255, 0, 255};

TEST_F(DisplaySurfaceTest, AtTheScreensSizeWithoutMultisamplingTheEngineRendersIntoTheScreen)
{
    NorvaDisplaySurfaceGLES& surface = Rebuild(0, -1, -1);
    EXPECT_NE(0u, surface.systemFB);
    EXPECT_NE(0u, surface.systemColorRB);
    EXPECT_EQ(0u, surface.targetFB);
    EXPECT_EQ(0u, surface.targetColorRT);
    EXPECT_EQ(0u, surface.msaaFB);
    EXPECT_NE(0u, surface.depthRB);
    EXPECT_EQ(uint32_t(kScreenWidth), surface.targetW);
    EXPECT_NE(nullptr, surface.engineColorBuffer);
    EXPECT_EQ(nullptr, surface.systemColorBuffer) << "no copy to the screen";
    EXPECT_EQ(surface.systemFB, GetRenderingFramebufferGLES(&surface));
    EXPECT_EQ(kRedBytes, PresentColor(kRed));
}

TEST_F(DisplaySurfaceTest, AnotherRenderingSizeRendersOffScreenAndIsCopiedAtPresent)
{
    // 16 x 8 is a quarter of the screen each way, so the present has to enlarge by 4; a single
    // colour comes through that unchanged.
    NorvaDisplaySurfaceGLES& surface = Rebuild(0, 16, 8);
    EXPECT_NE(0u, surface.targetFB);
    EXPECT_NE(0u, surface.targetColorRT);
    EXPECT_EQ(16u, surface.targetW);
    EXPECT_EQ(uint32_t(kScreenWidth), surface.systemW);
    ASSERT_NE(nullptr, surface.systemColorBuffer);
    EXPECT_EQ(kScreenWidth, surface.systemColorBuffer->width);
    EXPECT_EQ(16, surface.engineColorBuffer->width);
    EXPECT_EQ(surface.targetFB, GetRenderingFramebufferGLES(&surface));
    EXPECT_EQ(kGreenBytes, PresentColor(kGreen));
}

TEST_F(DisplaySurfaceTest, MultisamplingResolvesBeforeTheCopy)
{
    struct Case
    {
        int32_t width, height;
        bool offScreen;
    };
    // At 16 x 8 the samples resolve into an off-screen colour buffer that is then copied; at the
    // screen's size there is no target and the resolve goes straight to the screen.
    for (const Case& c : {Case{16, 8, true}, Case{-1, -1, false}})
    {
        SCOPED_TRACE(c.width);
        NorvaDisplaySurfaceGLES& surface = Rebuild(4, c.width, c.height);
        EXPECT_EQ(4, surface.msaaSamples);
        EXPECT_NE(0u, surface.msaaFB);
        EXPECT_EQ(c.offScreen, surface.targetFB != 0);
        EXPECT_EQ(c.offScreen, surface.resolvedColorBuffer != nullptr);
        EXPECT_EQ(surface.msaaFB, GetRenderingFramebufferGLES(&surface));
        EXPECT_EQ(kRedBytes, PresentColor(kRed));
        // Back to the plain surface, so the second case builds its multisample buffers anew
        // instead of finding those of the first.
        Rebuild(0, -1, -1);
    }
}

TEST_F(DisplaySurfaceTest, WithoutDepthTheEngineGetsADepthSurfaceWithoutStorage)
{
    NorvaDisplaySurfaceGLES& surface = Rebuild(0, -1, -1, 1);
    EXPECT_EQ(0u, surface.depthRB);
    ASSERT_NE(nullptr, surface.engineDepthBuffer);
    EXPECT_NE(0u, surface.engineDepthBuffer->flags & kSurfaceCreateNoTexture);
    Rebuild(0, -1, -1, 0);
    EXPECT_NE(0u, surface.depthRB) << "turning depth back on rebuilds only the depth buffer";
}

TEST_F(DisplaySurfaceTest, WithoutMultisamplingSupportAnySampleCountIsStoredAsNone)
{
    // Has to come after SetUp, which brings up the context and may raise the flag; from here a
    // request for 4 samples is stored as 0.
    SetMSAASupported(false);
    NorvaDisplaySurfaceGLES& surface = Rebuild(4, -1, -1);
    EXPECT_EQ(0, surface.msaaSamples);
    EXPECT_EQ(0u, surface.msaaFB);
}

TEST_F(DisplaySurfaceTest, ARenderingResolutionRequestTakesEffectAfterTheNextPresent)
{
    NorvaDisplaySurfaceGLES& surface = Rebuild(0, -1, -1);
    // The request is only recorded: the target stays 64 wide until a Present has shown the current
    // frame, and that same Present then rebuilds at 32 x 16.
    m_Display->RequestRenderingResolution(32, 16);
    EXPECT_EQ(uint32_t(kScreenWidth), surface.targetW);
    EXPECT_EQ(kRedBytes, PresentColor(kRed)) << "the frame in flight shows at the old size";
    EXPECT_EQ(32u, surface.targetW);
    EXPECT_EQ(16u, surface.targetH);
    EXPECT_EQ(32.0, m_Display->requestedRenderingWidth());
    EXPECT_NE(0u, surface.targetFB);

    m_Display->RequestRenderingResolution(0, 0);
    m_Display->Present();
    EXPECT_EQ(uint32_t(kScreenWidth), surface.targetW) << "0 or less renders at the screen's size";
    EXPECT_EQ(0u, surface.targetFB);
}

TEST_F(DisplaySurfaceTest, AScreenThatGoesIsTakenOffItsCamerasOnlyWhenItRendered)
{
    DisplaySurfaceServices services = {};
    services.detachCameras = [](RenderSurfaceBase*, RenderSurfaceBase*) { ++s_CameraDetaches; };
    SetDisplaySurfaceServices(&services);
    FakeWindowing windowing;
    windowing.screens = {ShellScreen{1, 64, 32, 1.0f}, ShellScreen{2, 40, 20, 2.0f}, ShellScreen{3, 10, 10, 1.0f}};
    // SetUp's manager gives way to one with three screens; m_Display came from the old one and is
    // not used after this.
    DisplayManager::Destroy();
    DisplayManager::Initialize(windowing);
    DisplayManager& manager = *DisplayManager::Instance();
    EXPECT_EQ(3u, DisplayCount());
    int32_t width = 0, height = 0;
    LogCapture quiet;
    // Asking for the extents sets up display 2: 40 x 20 points at scale 2 give 80 x 40 pixels.
    // Display 3 is never asked about.
    ASSERT_TRUE(DisplayRenderingExtents(2, &width, &height));
    EXPECT_EQ(80, width) << "the second screen's view is made on the engine's first question, at its pixel size";
    EXPECT_EQ(40, height);
    windowing.screens = {ShellScreen{1, 64, 32, 1.0f}};
    manager.screensChanged();
    EXPECT_EQ(1u, DisplayCount());
    // Screens 2 and 3 both leave, yet there is one detach, because only screen 2 had been set up
    // by a question.
    EXPECT_EQ(1, s_CameraDetaches);
    EXPECT_FALSE(DisplayAvailable(2));
    EXPECT_NE(nullptr, manager.mainDisplay());
}

// On Metal the multisampling flag is the graphics set-up's to raise, as the
// extension check raises it on OpenGL ES: choosing the device leaves it down.
TEST(MetalGraphicsSetUp, MarksMultisamplingSupportedWhenGraphicsComeUp)
{
    ResetShellProcessState();
    // With 16 listed ahead of 11 the choice is API 4, where 11 alone gave 3.
    s_GraphicsAPIs = {16, 11};
    EngineEntryPhases phases = {};
    phases.getGraphicsAPIs = &GraphicsAPIs;
    SetEngineEntryPhases(&phases);
    NoWaitClock clock;
    HeadlessShellPlatform headless(kScreenWidth, kScreenHeight, std::vector<TapeEvent>());
    {
        // The inner braces end the controller before the platform it was built on and before the
        // final reset.
        NorvaAppController controller(headless.Platform(&clock), "/bundle", ApplicationInfo());
        controller.SelectRenderingAPI();
        ASSERT_EQ(4, controller.SelectedRenderingAPI());
        EXPECT_FALSE(GetShellState().multisamplingSupported);
        controller.CallbackGfxInited();
        EXPECT_TRUE(GetShellState().multisamplingSupported);
        EXPECT_TRUE(IsMSAASupported());
    }
    ResetShellProcessState();
}
} // namespace
