// The EGL context glue: the headless surfaceless context and the loud
// failure when no provider is installed.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/common/ProcessThreads.h"

namespace
{
// The provider and the current context are reached through free functions and shared by the whole
// process, so each test shuts them down to keep them from reaching the next one.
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
    // Releasing only takes the context off the thread. Activating brings the same handle back, so
    // nothing has to be uploaded again and recreated must come out false.
    ReleaseCurrentGraphicsContext();
    EXPECT_EQ(kGLNoNativeContext, GetCurrentGraphicsContext());
    ASSERT_TRUE(ActivateGraphicsContext());
    EXPECT_EQ(master, GetCurrentGraphicsContext());
    // Starts as true so that the false below can only come from the call.
    bool recreated = true;
    EXPECT_TRUE(CheckGraphicsContextRecreated(recreated));
    EXPECT_FALSE(recreated);

    GraphicsCaps caps;
    InitGraphicsCapsDefaults(caps);
    GLLayerGLES layer;
    LogCapture quiet;
    ASSERT_TRUE(layer.Init(2, caps));
    EXPECT_EQ(master, layer.GetContext());
    // Finding the name at position 0 means the renderer string begins with it: drawing runs on
    // Mesa's software rasteriser, not on a graphics card.
    EXPECT_EQ(0u, caps.rendererString.find("llvmpipe"));
}

TEST_F(EGLGraphicsContext, ActivatingBeforeCreatingTakesTheContextFromTheProvider)
{
    InstallHeadlessGLContextPlatform();
    ASSERT_TRUE(ActivateGraphicsContext());
    const GLNativeContext master = GetCurrentGraphicsContext();
    EXPECT_NE(kGLNoNativeContext, master);
    // Creating after activating must succeed without replacing the context that is already there.
    EXPECT_TRUE(CreateMasterGraphicsContext(3));
    EXPECT_EQ(master, GetCurrentGraphicsContext()) << "one master context";
}

// What the process was started with, before anything it ran changed it.
bool StartedWith(const std::string& variable)
{
    // The kernel keeps the initial environment here as NUL-terminated NAME=value entries, and a
    // later setenv does not show in it as it would in getenv. Comparing one character more than
    // the name takes in the '=', so a longer name with the same beginning does not match.
    std::ifstream environ("/proc/self/environ", std::ios::binary);
    std::string entry;
    while (std::getline(environ, entry, '\0'))
        if (entry.compare(0, variable.size() + 1, variable + "=") == 0)
            return true;
    return false;
}

// Mesa's threaded rasteriser can free a fence its last thread still signals;
// headless drawing keeps off those threads.
TEST_F(EGLGraphicsContext, HeadlessDrawingStartsNoRasteriserThreads)
{
    // A value from outside would decide the thread count, and the checks below would no longer
    // test the platform's own setting.
    if (StartedWith("LP_NUM_THREADS"))
        GTEST_SKIP() << "LP_NUM_THREADS was set from outside";
    InstallHeadlessGLContextPlatform();
    ASSERT_TRUE(CreateMasterGraphicsContext(3));
    EXPECT_STREQ("0", getenv("LP_NUM_THREADS"));
    EXPECT_EQ(0u, CountThreadsNamed("llvmpipe"));
}

TEST_F(EGLGraphicsContext, WithoutAProviderContextsFailLoudly)
{
    SetGLContextPlatform(nullptr);
    LogCapture log;
    EXPECT_FALSE(CreateMasterGraphicsContext(3));
    EXPECT_FALSE(ActivateGraphicsContext());
    EXPECT_EQ(kGLNoNativeContext, GetCurrentGraphicsContext());
    // Three calls, three messages: asking for the current context without a provider is reported
    // too.
    EXPECT_EQ(3u, log.Count("needs a GL context provider"));
}

} // namespace
