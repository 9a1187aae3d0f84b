#pragma once
// Draws a texture into the current render target with one screen-covering
// triangle and a small GLSL program built at run time. The GLSL text is
// written once for every context level: a version line and a block of
// compatibility macros let it compile as GLSL ES 1.00, GLSL ES 3.00 and
// desktop GLSL 1.50. An optional variant converts linear colour to sRGB.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class GfxDevice;
class GLLayerGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

class BlitterGLES
{
public:
    BlitterGLES() = default;
    ~BlitterGLES() = default;
    BlitterGLES(const BlitterGLES&) = delete;
    BlitterGLES& operator=(const BlitterGLES&) = delete;

    // Builds the program and its buffers on the current GL layer when none
    // exists yet (a second call keeps the first variant). False when no
    // program exists afterwards; a program that fails to compile or link
    // is reported and not kept.
    bool Create(bool keepAlpha, bool convertToSRGB);
    void Release();
    bool IsCreated() const { return m_Program != 0; }

    // The whole texture into the current viewport.
    void Blit(GfxDevice& device, TextureID texture);
    // A region of the texture into a rectangle of the target; viewport and
    // scissor are what they were afterwards.
    void BlitRect(GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const RectInt& destination);

    static std::string VertexSource(int level);
    static std::string FragmentSource(int level, bool keepAlpha, bool convertToSRGB);

private:
    void Draw(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4]);
    void TakeDeviceStates(GfxDevice& device);

    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TextureLocation = -1;
    GLint m_UVOffsetAndScaleLocation = -1;
    const GfxDevice* m_StateDevice = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
};
