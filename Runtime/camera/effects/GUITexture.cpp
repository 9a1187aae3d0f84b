/*
 * Draws a texture into a screen rectangle, either as one quad or as a three by three grid whose
 * borders keep their pixel size while the middle stretches. The short DrawGUITexture overloads
 * fill in defaults and call the long one. That one reserves a chunk of the device's dynamic vertex
 * buffer, has BuildGUITextureGeometry fill it, puts the texture on the material and then draws the
 * same chunk once per chosen pass. Without a material from the caller, one shared material is made
 * on first use and reused.
 */
#include "Runtime/camera/effects/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/effects/EffectsCommon.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/Texture.h"

namespace
{
StaticVertexFormat gGUITextureVertexFormat(kEffectsVertexChannels);
Material* gGUITextureMaterial = nullptr;
const uint32_t kGUITextureMaterialHideFlags = 61;

bool IsPowerOfTwo(int32_t value)
{
    // A power of two has a single bit set, so 8 & 7 is 0 while 6 & 5 is 4. Zero and negative sizes
    // are refused first.
    return value > 0 && (value & (value - 1)) == 0;
}

Material* GetGUITextureMaterial()
{
    if (gGUITextureMaterial != nullptr)
        return gGUITextureMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    // A failed lookup is not remembered, so each later call without a material searches again and
    // logs again.
    if (shader == nullptr)
    {
        ErrorString("DrawGUITexture: the shader \"Hidden/Internal-GUITexture\" is not available");
        return nullptr;
    }
    gGUITextureMaterial = Material::CreateMaterial(shader, kGUITextureMaterialHideFlags);
    return gGUITextureMaterial;
}
} // namespace

// Returns the number of vertices written and sets indexCount. The caller's buffers must hold 4
// vertices and 6 indices without borders, 16 and 54 with them.
int BuildGUITextureGeometry(const Rectf& screen, const Vector2f& texel, int32_t iw, int32_t ih, const Rectf& source, const GUITextureBorders& b,
                            ColorRGBA32 color, float s, GUITextureVertex* vertices, uint16_t* indices, int& indexCount)
{
    // Both edges are rounded to whole pixels rather than the size, so rectangles that share an
    // edge still meet. With x 10.4 and width 20.3 the left edge is 10 and the right one 31.
    const float left = std::floor(screen.x + 0.5f);
    const float right = std::floor(screen.x + screen.width + 0.5f);
    const float top = std::floor(screen.y + 0.5f);
    const float bottom = std::floor(screen.y + screen.height + 0.5f);
    // The source rectangle is in fractions of the image. When the texel size is 1 / iw the product
    // is 1 and the fractions pass through unchanged.
    const float ua = texel.x * float(iw) * source.x;
    const float ub = texel.x * float(iw) * (source.x + source.width);
    const float va = texel.y * float(ih) * source.y;
    const float vb = texel.y * float(ih) * (source.y + source.height);
    if (b.IsZero())
    {
        // The edge with the larger y, bottom, takes the lower v.
        vertices[0] = GUITextureVertex{Vector3f(left, bottom, 0.0f), color, Vector2f(ua, va)};
        vertices[1] = GUITextureVertex{Vector3f(right, bottom, 0.0f), color, Vector2f(ub, va)};
        vertices[2] = GUITextureVertex{Vector3f(left, top, 0.0f), color, Vector2f(ua, vb)};
        vertices[3] = GUITextureVertex{Vector3f(right, top, 0.0f), color, Vector2f(ub, vb)};
        // The two triangles share the diagonal from vertex 1 to 2 and wind the same way.
        static const uint16_t kQuad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, kQuad, sizeof(kQuad));
        indexCount = 6;
        return 4;
    }
    // Borders are pixels on screen, but s scales how many texels they cover. A left border of 8
    // with a texel size of 1/64 spans 0.125 in u at s 1, and 0.0625 at s 0.5.
    const float xs[4] = {left, left + float(b.left), right - float(b.right), right};
    const float us[4] = {ua, ua + float(b.left) * texel.x * s, ub - float(b.right) * texel.x * s, ub};
    // Rows run from bottom to top, in step with vs running from va to vb.
    const float ys[4] = {bottom, bottom - float(b.bottom), top + float(b.top), top};
    const float vs[4] = {va, va + float(b.bottom) * texel.y * s, vb - float(b.top) * texel.y * s, vb};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[row * 4 + column] = GUITextureVertex{Vector3f(xs[column], ys[row], 0.0f), color, Vector2f(us[column], vs[row])};
    indexCount = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's bottom left vertex; i + 1 is its right neighbour and i + 4 the vertex one
            // row up. Row 1, column 2 gives i = 6 and the triangles 6, 10, 7 and 7, 10, 11, wound
            // like the single quad.
            const uint16_t i = uint16_t(4 * row + column);
            for (uint16_t index : {i, uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4), uint16_t(i + 5)})
                indices[indexCount++] = index;
        }
    return 16;
}

// The share of the GPU texture that the image fills, for images stored in a larger one. It is 1
// whenever the first test finds no such adjustment is needed.
Vector2f CalculateGUITextureScale(const Texture& texture)
{
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(width) && IsPowerOfTwo(height)) || texture.IsNonPowerOfTwoSizeSupported() ||
        texture.GetUsageMode() == 6)
        return Vector2f(1.0f, 1.0f);
    // Only a texture with mipmaps is affected by the master limit, and a negative limit counts as
    // 0. At a limit of 1, an image 100 wide in a GPU width of 128 gives 50 / 64 = 0.78125. The
    // lower bound of 1 on the GPU sizes prevents a division by zero.
    const int k = texture.HasMipMap() ? std::max(GetMasterTextureLimit(), 0) : 0;
    const int32_t gpuWidth = std::max(texture.GetGPUWidth() >> k, 1), gpuHeight = std::max(texture.GetGPUHeight() >> k, 1);
    return Vector2f(float(width >> k) / float(gpuWidth), float(height >> k) / float(gpuHeight));
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const GUITextureBorders& borders, const ColorRGBAf& color,
                    float borderScale, Material* material, int32_t pass)
{
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = GetGUITextureMaterial();
    if (material == nullptr)
        return;
    const int32_t passCount = material->GetPassCount();
    // A negative pass gets through this test and selects all passes in the loop at the end.
    if (pass >= passCount)
    {
        ErrorString(Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass, material->GetName(), passCount));
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // These counts must agree with what BuildGUITextureGeometry writes, which also chooses by
    // IsZero.
    const uint32_t vertexCount = borders.IsZero() ? 4 : kGUITextureMaxVertices;
    const uint32_t maxIndices = borders.IsZero() ? 6 : kGUITextureMaxIndices;
    if (!vbo.GetChunk(sizeof(GUITextureVertex), vertexCount, maxIndices, kPrimitiveTriangles, chunk))
        return;
    int indexCount = 0;
    BuildGUITextureGeometry(screen, Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY()), texture->GetDataWidth(), texture->GetDataHeight(),
                            source, borders, ColorRGBA32::FromColorRGBAf(color), borderScale, static_cast<GUITextureVertex*>(chunk.vbPtr),
                            static_cast<uint16_t*>(chunk.ibPtr), indexCount);
    // The chunk is released with the counts actually written before any pass draws from it.
    vbo.ReleaseChunk(chunk, vertexCount, uint32_t(indexCount));

    // The material's own copy of its values takes the texture.
    material->UnshareMaterialData();
    const FastPropertyName kMainTex = CameraPropertyNames::kBlitMainTex;
    // Nothing puts the old value back, so a material passed in by the caller keeps this texture
    // after the call.
    material->SetTexture(kMainTex, texture);
    if (material->HasProperty(kMainTex))
        material->SetTextureScaleOffset(kMainTex, CalculateGUITextureScale(*texture), Vector2f(0.0f, 0.0f));

    Shader* shader = material->GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* state = GetGlobalShaderState();
    VertexFormat* format = gGUITextureVertexFormat.GetVertexFormat();
    if (runtime == nullptr || state == nullptr || format == nullptr)
        return;
    for (int32_t i = 0; i < passCount; ++i)
    {
        // Pass -1 draws each pass in turn; pass 1 skips all but i = 1.
        if (pass >= 0 && pass != i)
            continue;
        const uint32_t* channels = material->SetPass(i, *state, runtime->m_ActiveSubShader);
        // The geometry is built once and drawn again for each pass, with a vertex declaration for
        // the channels that pass reads. A pass for which SetPass gives no channels is skipped.
        if (channels != nullptr)
            vbo.DrawChunk(chunk, *channels, format->GetChannelMask(), format->GetVertexDeclaration(*channels, nullptr), nullptr, 0);
    }
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const ColorRGBAf& color, Material* material, int32_t pass)
{
    DrawGUITexture(screen, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders(), color, 1.0f, material, pass);
}

// The border scale of 1 makes each border pixel on screen cover one texel.
void DrawGUITexture(const Rectf& screen, Texture* texture, const GUITextureBorders& borders, const ColorRGBAf& color, Material* material,
                    int32_t pass)
{
    DrawGUITexture(screen, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), borders, color, 1.0f, material, pass);
}
