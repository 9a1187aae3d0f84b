/*
 * Copies a texture onto the current render target by drawing one oversized triangle whose texture
 * coordinates are shifted and scaled by a single uniform. Create assembles the GLSL for the
 * context level, links it and uploads the triangle; until it has succeeded, Blit and BlitRect draw
 * nothing. Both pass an offset and scale to Draw, which binds program, buffers and texture and
 * sets the render states that TakeDeviceStates keeps for the device. Release drops the GL objects
 * and remembered states, after which Create may run again.
 */
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
// Each row is x, y in clip space, then u, v. The triangle reaches past the viewport and the excess
// is clipped: along the bottom edge x runs from -1 to 3 while u runs from 0 to 2, so at the right
// border, x = 1, u is exactly 1.
const float kTriangle[12] = {
    -1.0f, 3.0f, 0.0f, 2.0f,
    -1.0f, -1.0f, 0.0f, 0.0f,
    3.0f, -1.0f, 2.0f, 0.0f,
};
const uint16_t kTriangleIndices[3] = {0, 1, 2};

// A #version line may have only blanks and comments before it, so both source builders print this
// text first.
const char* VersionLine(int level)
{
    if (level == kGfxLevelES2)
        return "";
    return IsGfxLevelES(level) ? "#version 300 es" : "#version 150";
}

const char* CompatibilityBlock(int level)
{
    // ES 2 writes the built-in gl_FragColor, so DECLARE_FRAG_COLOR stays undefined here and the
    // #ifdef in the fragment source leaves the output declaration out.
    if (level == kGfxLevelES2)
        return "#define ATTRIBUTE_IN attribute\n"
               "#define VARYING_IN varying\n"
               "#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n"
               "#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n"
           "#define VARYING_IN in\n"
           "#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n"
           "#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

// Restores viewport and scissor however the draw is left.
class ViewportScissorScope
{
public:
    explicit ViewportScissorScope(GfxDevice& device)
        : m_Device(device)
        , m_Viewport(device.GetViewport())
        , m_ScissorEnabled(device.IsScissorEnabled())
    {
        // Read only under the flag that the destructor tests again, so an unfilled m_Scissor is
        // never handed back to the device.
        if (m_ScissorEnabled)
            m_Scissor = device.GetScissorRect();
    }
    ~ViewportScissorScope()
    {
        m_Device.SetViewport(m_Viewport);
        if (m_ScissorEnabled)
            m_Device.SetScissorRect(m_Scissor);
    }

private:
    GfxDevice& m_Device;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled;
};
} // namespace

std::string BlitterGLES::VertexSource(int level)
{
    // The uniform holds the offset in xy and the scale in zw. With offset 0.125 and scale 0.5, u =
    // 0 becomes 0.125 and u = 1, the viewport's far border, becomes 0.625.
    return Format("%s\n%s\n"
                  "precision highp float;\n"
                  "ATTRIBUTE_IN vec4 vertex;\n"
                  "uniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\n"
                  "void main()\n"
                  "{\n"
                  "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n"
                  "}\n",
                  VersionLine(level), CompatibilityBlock(level));
}

std::string BlitterGLES::FragmentSource(int level, bool keepAlpha, bool convertToSRGB)
{
    const char* output;
    if (convertToSRGB)
        output = keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)";
    else
        output = keepAlpha ? "c" : "vec4(c.rgb, 1.0)";
    // Small values follow the straight line c * 12.92, larger ones the power curve; step yields 0
    // or 1 per channel, so mix selects without a branch. An input of 0.5 gives 0.5^0.41666 * 1.055
    // - 0.055, about 0.735.
    const char* linearToSRGB =
        convertToSRGB ? "vec3 LinearToSRGB(vec3 c)\n"
                        "{\n"
                        "    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n"
                        "}\n"
                      : "";
    return Format("%s\n%s\n"
                  "precision mediump float;\n"
                  "VARYING_IN vec2 texCoord;\n"
                  "#ifdef DECLARE_FRAG_COLOR\n"
                  "DECLARE_FRAG_COLOR;\n"
                  "#endif\n"
                  "uniform sampler2D tex;\n"
                  "%s"
                  "void main()\n"
                  "{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n"
                  "    FRAG_COLOR = %s;\n"
                  "}\n",
                  VersionLine(level), CompatibilityBlock(level), linearToSRGB, output);
}

bool BlitterGLES::Create(bool keepAlpha, bool convertToSRGB)
{
    if (m_Program != 0)
        return true;
    GLLayerGLES* api = GLLayerGLES::GetCurrent();
    if (api == nullptr)
    {
        ErrorString("OpenGL: the blit program needs an initialised GL layer");
        return false;
    }
    const int level = api->GetLevel();
    const std::string vertexSource = VertexSource(level);
    const std::string fragmentSource = FragmentSource(level, keepAlpha, convertToSRGB);

    // A program that failed to build would draw nothing while reporting
    // success; the results are checked so the caller learns of it.
    GLuint vertex = api->CreateShader(kGLShaderStageVertex, vertexSource.c_str());
    GLuint fragment = api->CreateShader(kGLShaderStageFragment, fragmentSource.c_str());
    // Both are checked, so each one's compile log is reported.
    const bool vertexCompiled = api->CheckShader(vertex);
    const bool fragmentCompiled = api->CheckShader(fragment);
    const bool compiled = vertexCompiled && fragmentCompiled;
    GLuint program = 0;
    if (compiled)
    {
        program = api->CreateProgram(vertex, 0, 0, 0, fragment);
        if (program != 0)
        {
            // Attribute locations take effect at link time, so the name is bound before
            // LinkProgram; Draw feeds the vertices through index 0.
            api->Api().glBindAttribLocation(program, 0, "vertex");
            api->LinkProgram(program);
        }
    }
    // GL keeps an attached shader alive as long as its program needs it, so both can be deleted
    // here whether or not the link worked.
    api->DeleteShader(vertex);
    api->DeleteShader(fragment);
    if (program == 0 || !api->CheckProgram(program))
        return false;

    // Set only after the link check, so a failed Create leaves m_Program at 0 and may be tried
    // again.
    m_Program = program;
    m_TextureLocation = api->Api().glGetUniformLocation(program, "tex");
    m_UVOffsetAndScaleLocation = api->Api().glGetUniformLocation(program, "uvOffsetAndScale");
    m_VertexBuffer = api->CreateBuffer(kGLBufferArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    m_IndexBuffer = api->CreateBuffer(kGLBufferElementArray, sizeof(kTriangleIndices), kTriangleIndices, GL_STATIC_DRAW);
    return true;
}

// The destructor frees nothing, so the owner has to call this while the GL layer is still current;
// without one the names are merely forgotten. The state objects are let go here, not destroyed.
void BlitterGLES::Release()
{
    GLLayerGLES* api = GLLayerGLES::GetCurrent();
    if (api != nullptr)
    {
        if (m_Program != 0)
            api->DeleteProgram(m_Program);
        if (m_VertexBuffer != 0)
            api->DeleteBuffer(m_VertexBuffer);
        if (m_IndexBuffer != 0)
            api->DeleteBuffer(m_IndexBuffer);
    }
    m_Program = 0;
    m_VertexBuffer = 0;
    m_IndexBuffer = 0;
    m_TextureLocation = 0;
    m_UVOffsetAndScaleLocation = 0;
    m_StateDevice = nullptr;
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_BlendState = nullptr;
    m_RasterState = nullptr;
}

// The states come from one device, so they are kept along with its address and made anew when
// another device is passed. m_StateDevice is written last, once all four exist.
void BlitterGLES::TakeDeviceStates(GfxDevice& device)
{
    if (m_StateDevice == &device)
        return;
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    GfxStencilState stencil;
    stencil.enabled = 0;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.front.comparison = 8;
    stencil.back.comparison = 8;
    GfxBlendState blend;
    for (GfxBlendTargetState& target : blend.targets)
        target = GfxBlendTargetState();
    GfxRasterState raster;
    raster.cullMode = 0;
    raster.depthBias = 0;
    raster.slopeDepthBias = 0.0f;
    m_DepthState = device.CreateDepthState(depth);
    m_StencilState = device.CreateStencilState(stencil);
    m_BlendState = device.CreateBlendState(blend);
    m_RasterState = device.CreateRasterState(raster);
    m_StateDevice = &device;
}

void BlitterGLES::Draw(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4])
{
    GLLayerGLES* api = GLLayerGLES::GetCurrent();
    if (m_Program == 0 || api == nullptr)
        return;
    // A texture the device does not know has no GL texture to draw.
    if (TextureIdMap::Find(texture) == nullptr)
    {
        ErrorString(Format("OpenGL: blit of unknown texture %u skipped", texture.m_ID));
        return;
    }
    // The glUniform calls below act on the program in use, so it has to be made current before
    // them.
    UseProgramGLES(*api, m_Program, false, 0);
    api->SetVertexAttrib(0, m_VertexBuffer, 0, 4, 0, 0, 0);
    api->BindElementArrayBuffer(m_IndexBuffer);
    const GfxTextureParam binding = {0, -1, texture};
    device.SetTextures(kShaderFragment, 1, &binding);
    api->Api().glUniform1i(m_TextureLocation, 0);
    api->Api().glUniform4fv(m_UVOffsetAndScaleLocation, 1, uvOffsetAndScale);
    TakeDeviceStates(device);
    device.SetBlendState(m_BlendState);
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    api->DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api->BindElementArrayBuffer(0);
}

void BlitterGLES::Blit(GfxDevice& device, TextureID texture)
{
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, texture, uv);
}

void BlitterGLES::BlitRect(GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight, const RectInt& destination)
{
    if (textureWidth <= 0 || textureHeight <= 0)
    {
        ErrorString(Format("OpenGL: blit from a texture of size %dx%d skipped", textureWidth, textureHeight));
        return;
    }
    // Converted to float before dividing, since 16 / 128 in integers would be 0. A 64x32 region at
    // (16, 8) of a 128x64 texture gives 0.125, 0.125, 0.5, 0.5. The region is not clamped to the
    // texture.
    const float uv[4] = {
        static_cast<float>(sourceX) / static_cast<float>(textureWidth),
        static_cast<float>(sourceY) / static_cast<float>(textureHeight),
        static_cast<float>(sourceWidth) / static_cast<float>(textureWidth),
        static_cast<float>(sourceHeight) / static_cast<float>(textureHeight),
    };
    // Built after the size check, so a rejected blit touches no state. Its destructor also covers
    // the early returns inside Draw.
    ViewportScissorScope restore(device);
    device.SetViewport(destination);
    device.DisableScissor();
    Draw(device, texture, uv);
}
