#pragma once
// Shared pieces of the GL tests: one headless OpenGL ES context on Mesa for
// the whole run (a missing context fails the run, it is never skipped), a GL
// layer initialised over its own capability record per test, a device that
// applies viewport and scissor to GL, and console and command-line scopes.
#include <array>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

// The API the run's context was made for: 2 when the driver is forced to
// OpenGL ES 2.0 (MESA_GLES_VERSION_OVERRIDE=2.x), else 3.
int TestContextAPI();
// The level a test asks the layer for by default: 1 for an API-2 context, else 2.
int DefaultTestLevel();
bool IsTestContextReady();

// A GL layer over a private capability record, initialised and reset.
struct TestGLLayer
{
    GraphicsCaps caps;
    GLLayerGLES layer;
    bool initialized = false;

    explicit TestGLLayer(int level = DefaultTestLevel(), bool reset = true);
    ~TestGLLayer();
};

// Base fixture: fails every test when the context could not be made.
class GLTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Pending GL errors, drained.
    std::vector<GLenum> TakeGLErrors(GLLayerGLES& layer);
};

// Parses a command line for the duration of a scope.
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<const char*> switches);
    ~ScopedCommandLine();
};

// Collects console output (PrintConsole) for the duration of a scope.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    const std::string& Text() const { return m_Text; }
    void Append(const char* format, va_list arguments);

private:
    std::string m_Text;
    ConsoleCapture* m_Previous;
    void* m_PreviousHook;
};

// A null device whose viewport, scissor and texture bindings reach GL
// through the layer, so GL helpers that drive a device can be drawn with.
// Raster states draw without culling, as the blit program's state asks.
class GLTestDevice : public NullGfxDevice
{
public:
    explicit GLTestDevice(GLLayerGLES& layer) : m_Layer(layer) {}
    void SetRasterState(const DeviceRasterState* state) override;
    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;

private:
    GLLayerGLES& m_Layer;
};

// A texture record of the texture-ID map; the GL name comes first.
struct TestTextureRecord
{
    GLuint name;
};

// A framebuffer with one RGBA8 renderbuffer, bound for drawing and reading.
struct TestTarget
{
    GLLayerGLES& layer;
    FramebufferHandleGLES framebuffer;
    GLuint renderbuffer;
    int width, height;

    TestTarget(GLLayerGLES& layer, int width, int height, int samples = 1);
    ~TestTarget();
    std::array<uint8_t, 4> Pixel(int x, int y) const;
};

std::array<uint8_t, 4> ReadPixelRGBA(GLLayerGLES& layer, int x, int y);
