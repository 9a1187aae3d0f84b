// The EGL context glue: the headless surfaceless context, the hook a
// windowed shell hands its own surface in through, and the loud failure
// when no provider is installed.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>

#include <gtest/gtest.h>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Tests/common/LogCapture.h"

namespace
{
class EGLGraphicsContext : public testing::Test
{
protected:
    void TearDown() override { ShutdownGLContextPlatform(); }
};

TEST_F(EGLGraphicsContext, HeadlessContextIsMadeCurrentAndComesBack)
{
    InstallHeadlessGLContextPlatform();
    ASSERT_TRUE(CreateMasterGraphicsContext(3));
    const GLNativeContext master = GetCurrentGraphicsContext();
    EXPECT_NE(kGLNoNativeContext, master);
    ReleaseCurrentGraphicsContext();
    EXPECT_EQ(kGLNoNativeContext, GetCurrentGraphicsContext());
    ASSERT_TRUE(ActivateGraphicsContext());
    EXPECT_EQ(master, GetCurrentGraphicsContext());
    bool recreated = true;
    EXPECT_TRUE(CheckGraphicsContextRecreated(recreated));
    EXPECT_FALSE(recreated);
    EXPECT_TRUE(PresentGLContextPlatform()) << "headless presents nothing";

    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    GLLayerGLES layer;
    LogCapture quiet;
    ASSERT_TRUE(layer.Init(2, caps));
    EXPECT_EQ(master, layer.GetContext());
    EXPECT_EQ(0u, caps.rendererString.find("llvmpipe"));
}

TEST_F(EGLGraphicsContext, ActivatingBeforeCreatingTakesTheContextFromTheProvider)
{
    InstallHeadlessGLContextPlatform();
    ASSERT_TRUE(ActivateGraphicsContext());
    const GLNativeContext master = GetCurrentGraphicsContext();
    EXPECT_NE(kGLNoNativeContext, master);
    EXPECT_TRUE(CreateMasterGraphicsContext(3));
    EXPECT_EQ(master, GetCurrentGraphicsContext()) << "one master context";
}

TEST_F(EGLGraphicsContext, WithoutAProviderContextsFailLoudly)
{
    SetGLContextPlatform(nullptr);
    LogCapture log;
    EXPECT_FALSE(CreateMasterGraphicsContext(3));
    EXPECT_FALSE(ActivateGraphicsContext());
    EXPECT_EQ(kGLNoNativeContext, GetCurrentGraphicsContext());
    EXPECT_EQ(3u, log.Count("needs a GL context provider"));
}

TEST_F(EGLGraphicsContext, AWindowSurfaceHandedInBecomesTheMasterContext)
{
    ShutdownGLContextPlatform();
    // A pbuffer stands in for the window's surface: the shell's surface is
    // anything EGL can make current with its context.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(EGL_NO_DISPLAY, display);
    ASSERT_EQ(EGL_TRUE, eglInitialize(display, nullptr, nullptr));
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    ASSERT_EQ(EGL_TRUE, eglChooseConfig(display, configAttributes, &config, 1, &configCount));
    ASSERT_EQ(1, configCount);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    ASSERT_NE(EGL_NO_SURFACE, surface);
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    ASSERT_NE(EGL_NO_CONTEXT, context);

    InstallWindowGLContextPlatform(display, surface, context);
    ASSERT_TRUE(CreateMasterGraphicsContext(3));
    EXPECT_EQ(reinterpret_cast<GLNativeContext>(context), GetCurrentGraphicsContext());
    EXPECT_EQ(surface, eglGetCurrentSurface(EGL_DRAW));
    {
        GraphicsCaps caps;
        InitGraphicsCapsDefaults(caps);
        GLLayerGLES layer;
        LogCapture quiet;
        ASSERT_TRUE(layer.Init(2, caps));
        layer.ResetState(ContextDefaultsGLES());
        const float green[4] = {0, 1, 0, 1};
        layer.Clear(GL_COLOR_BUFFER_BIT, green, 1.0f, 0, false);
        std::array<uint8_t, 4> pixel = {};
        layer.Api().glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        const std::array<uint8_t, 4> expected = {0, 255, 0, 255};
        EXPECT_EQ(expected, pixel) << "the window surface is the default framebuffer";
        EXPECT_TRUE(PresentGLContextPlatform());
    }
    ShutdownGLContextPlatform();
    EXPECT_EQ(EGL_TRUE, eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(EGL_TRUE, eglDestroyContext(display, context)) << "the shell still owns its objects";
    EXPECT_EQ(EGL_TRUE, eglDestroySurface(display, surface));
}
} // namespace
