#pragma once
// A real OpenGL ES device on the run's headless context, with a back buffer
// made the way the shell makes the display's: an RGBA8 and a depth-stencil
// renderbuffer in a framebuffer registered with the device.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

class GLESDeviceTest : public GLTest
{
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    void SetUp() override;
    void TearDown() override;

    GfxDeviceGLES& Device() { return *m_Device; }
    const GLFunctionsGLES& GL() { return m_Device->Api().Api(); }
    // The back buffer as the current target.
    RenderSurfaceSetup BackBufferSetup() const;
    std::array<uint8_t, 4> Pixel(int x, int y);
    // A GLSL program from one text; its parameters stay with the fixture.
    GlslGpuProgramGLES* MakeProgram(const std::string& text, const GpuProgramParameters** params = nullptr, int32_t* channels = nullptr);
    // Makes a program current with a value stream.
    void UseProgram(GlslGpuProgramGLES* program, const GpuProgramParameters* params, const std::vector<uint8_t>& values);
    VertexBuffer* MakeVertexBuffer(const void* data, size_t size, int mode = 0);
    // Draws the texture over the whole target with point sampling, through a
    // program that samples it at the target's own coordinates.
    void DrawTexture(TextureID texture, const char* programText = kTextureProgram, TextureDimension dimension = kTexDim2D);
    // No culling, no depth test or write, no blending.
    void DrawEverything();

    static const char* const kTextureProgram;
    // Positions through the built-in MVP matrix, each vertex's own colour.
    static const char* const kVertexColorProgram;

    // Set before SetUp: the device is made the way the player makes it,
    // through its factory, and is the process' main device while the test
    // runs, so engine objects (textures, meshes) upload through it.
    bool m_MainDevice = false;
    // Set before SetUp: the level the direct device asks for (0: the run's
    // default); with m_MainDevice, kGfxLevelES2 makes the main device an
    // OpenGL ES 2 one over the run's context.
    int m_Level = 0;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    GLuint m_Framebuffer = 0;
    GLuint m_ColorBuffer = 0;
    GLuint m_DepthBuffer = 0;
    std::vector<std::unique_ptr<CreateGpuProgramOutput>> m_Outputs;
    std::vector<GlslGpuProgramGLES*> m_Programs;
    std::vector<VertexBuffer*> m_Buffers;
};

// The device as the process' main device, for engine objects.
class GLESMainDeviceTest : public GLESDeviceTest
{
protected:
    GLESMainDeviceTest() { m_MainDevice = true; }
};

// Writes a value stream in the layout programs read: records of one
// parameter per value section, closed sections, textures and buffers.
class ValueStream
{
public:
    ValueStream& Record(uint32_t position, const std::vector<float>& values, uint32_t elementFloats);
    ValueStream& EndSection();
    ValueStream& Textures(const std::vector<GfxTextureParam>& textures);
    // One storage-buffer record: the buffer parameter's position and the buffer.
    ValueStream& Buffer(uint32_t position, uint32_t buffer);
    std::vector<uint8_t> Finish();

private:
    void Word(uint32_t w);
    std::vector<uint8_t> m_Bytes;
};

// The index of a parameter in the program's sorted default-block list.
int ValueParamPosition(const GpuProgramParameters& params, const char* name);
