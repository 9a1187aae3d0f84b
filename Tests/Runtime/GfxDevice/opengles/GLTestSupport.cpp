/*
 * Supplies what the GL tests share: one headless context, made through EGL before the first test
 * and kept for the whole run, and helpers that leave it usable for the next test. GLTest::SetUp
 * refuses to run a test when that context could not be made. TestGLLayer then initialises a layer
 * on it and unbinds its framebuffers on destruction, since GL state outlives the layer. Command
 * line and console output are process-wide as well, so scoped objects change them and clean up in
 * their destructors.
 */
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Written once by the environment and read through IsTestContextReady(), so that each GL test
// fails with a clear message instead of calling GL without a context.
bool s_ContextReady = false;

class GLContextEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InstallHeadlessGLContextPlatform();
        s_ContextReady = CreateMasterGraphicsContext(TestContextAPI());
        ASSERT_TRUE(s_ContextReady) << "no headless OpenGL ES context could be made through EGL on Mesa";
    }
    void TearDown() override { ShutdownGLContextPlatform(); }
};

// Initialising this static registers the environment before the tests run. GoogleTest takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GLContextEnvironment());

// The console hook is a plain function with no user pointer, so it finds the capture to write to
// through this variable. Null means that the text is not kept.
ConsoleCapture* s_ActiveConsole = nullptr;

bool CaptureConsole(int, const char* format, va_list arguments)
{
    if (s_ActiveConsole != nullptr)
        s_ActiveConsole->Append(format, arguments);
    return false;
}
} // namespace

int TestContextAPI()
{
    const char* forced = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    // Only the first character counts: "2.0" gives 2, while "3.1" or an unset variable gives 3.
    return forced != nullptr && forced[0] == '2' ? 2 : 3;
}

int DefaultTestLevel() { return TestContextAPI() == 2 ? kGfxLevelES2 : kGfxLevelES3; }

bool IsTestContextReady() { return s_ContextReady; }

TestGLLayer::TestGLLayer(int level, bool reset)
{
    InitGraphicsCapsDefaults(caps);
    LogCapture quiet; // the driver summary and extension list
    initialized = layer.Init(level, caps);
    // A failed Init skips the reset and leaves initialized false, which callers must check before
    // they use the layer.
    if (initialized && reset)
        layer.ResetState(ContextDefaultsGLES());
}

TestGLLayer::~TestGLLayer()
{
    if (initialized)
    {
        // Submits outstanding work, then returns the draw and read bindings to framebuffer 0, so
        // the next layer on the shared context does not inherit a test's framebuffer.
        layer.Submit(1);
        layer.BindFramebuffer(0, 0, kGLAnyNativeContext);
        layer.BindFramebuffer(1, 0, kGLAnyNativeContext);
    }
}

void GLTest::SetUp() { ASSERT_TRUE(IsTestContextReady()) << "the GL tests need a headless OpenGL ES context"; }

void GLTest::TearDown() {}

std::vector<GLenum> GLTest::TakeGLErrors(GLLayerGLES& layer)
{
    std::vector<GLenum> errors;
    // glGetError returns one error per call, so it is repeated until none is left. The limit of 32
    // ends the loop if the driver keeps reporting errors.
    for (GLenum error = layer.Api().glGetError(); error != GL_NO_ERROR && errors.size() < 32; error = layer.Api().glGetError())
        errors.push_back(error);
    return errors;
}

ScopedCommandLine::ScopedCommandLine(std::vector<const char*> switches)
{
    // The parser expects the program name in front, as in argv.
    switches.insert(switches.begin(), "gles_tests");
    ParseCommandLine(static_cast<int>(switches.size()), switches.data());
}

ScopedCommandLine::~ScopedCommandLine()
{
    // Leaves a command line without switches rather than the one in force before, so these scopes
    // are not meant to be nested.
    const char* none[] = {"gles_tests"};
    ParseCommandLine(1, none);
}

ConsoleCapture::ConsoleCapture()
    : m_Previous(s_ActiveConsole)
    , m_PreviousHook(reinterpret_cast<void*>(GetConsolePrintHook()))
{
    // The earlier capture and hook were saved in the initialiser list, so captures can nest. They
    // must end in reverse order, as locals do.
    s_ActiveConsole = this;
    SetConsolePrintHook(&CaptureConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsolePrintHook(reinterpret_cast<ConsolePrintHook>(m_PreviousHook));
    s_ActiveConsole = m_Previous;
}

void ConsoleCapture::Append(const char* format, va_list arguments)
{
    char buffer[4096];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    // vsnprintf returns the length the full text would have had. A result of 5000 is cut to the
    // 4095 characters really stored, and a negative result, meaning an error, appends nothing.
    if (written > 0)
        m_Text.append(buffer, static_cast<size_t>(std::min<int>(written, sizeof(buffer) - 1)));
}

void GLTestDevice::SetViewport(const RectInt& rect)
{
    NullGfxDevice::SetViewport(rect);
    m_Layer.Api().glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GLTestDevice::SetRasterState(const DeviceRasterState* state)
{
    NullGfxDevice::SetRasterState(state);
    // Culling is switched off whatever state is passed in, so the winding of the test geometry
    // does not matter.
    m_Layer.SetCullMode(0);
}

void GLTestDevice::SetScissorRect(const RectInt& rect)
{
    NullGfxDevice::SetScissorRect(rect);
    m_Layer.Enable(kGLCapScissorTest);
    m_Layer.Api().glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GLTestDevice::DisableScissor()
{
    NullGfxDevice::DisableScissor();
    m_Layer.Disable(kGLCapScissorTest);
}

void GLTestDevice::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const auto* record = static_cast<const TestTextureRecord*>(TextureIdMap::Find(textures[i].textureID));
        // An id that is not in the map binds texture 0, which clears the unit instead of leaving
        // an earlier texture on it.
        m_Layer.BindTextureOnUnit(textures[i].textureIndex, record != nullptr ? record->name : 0, 2);
    }
}

TestTarget::TestTarget(GLLayerGLES& inLayer, int inWidth, int inHeight, int samples)
    : layer(inLayer)
    , width(inWidth)
    , height(inHeight)
{
    renderbuffer = layer.CreateRenderbuffer(samples, 3, width, height);
    framebuffer = layer.CreateFramebuffer();
    // The attachment below goes to whatever is bound as the draw framebuffer, so this bind has to
    // come first. The read binding follows so that pixels can be read back at once.
    layer.BindFramebuffer(0, framebuffer);
    layer.Api().glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    layer.BindFramebuffer(1, framebuffer);
    layer.Api().glViewport(0, 0, width, height);
}

TestTarget::~TestTarget()
{
    // The framebuffer goes before the renderbuffer attached to it. Both calls use the stored layer
    // reference, so a target must be destroyed before its layer.
    layer.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, kGLAnyNativeContext});
    layer.DeleteRenderbuffer(renderbuffer);
}

std::array<uint8_t, 4> TestTarget::Pixel(int x, int y) const
{
    // Binds the read framebuffer again because the test may have changed it since construction.
    layer.BindFramebuffer(1, framebuffer);
    return ReadPixelRGBA(layer, x, y);
}

// Reads from whatever is bound for reading. If GL refuses the read, the pixel stays all zero, so a
// test expecting black should check the GL errors too.
std::array<uint8_t, 4> ReadPixelRGBA(GLLayerGLES& layer, int x, int y)
{
    std::array<uint8_t, 4> pixel = {};
    layer.Api().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}
