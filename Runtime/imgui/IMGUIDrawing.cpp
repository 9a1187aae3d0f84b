#include "Runtime/imgui/IMGUIDrawing.h"

#include <algorithm>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/camera/effects/GUITexture.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
Matrix4x4f s_ClipMatrix = Matrix4x4f::identity;
Rectf s_ClipRect(0.0f, 0.0f, 1.0f, 1.0f);
InstanceID s_SkinFont = kInstanceIDNone;

constexpr uint32_t kClipMaterialHideFlags = 61;
Material* s_TextureClipMaterial = nullptr;
bool s_TextureClipMissing = false;
bool s_TextClipReported = false;

Material* GetGUITextureClipMaterial()
{
    if (s_TextureClipMaterial != nullptr || s_TextureClipMissing)
        return s_TextureClipMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITextureClip") : nullptr;
    if (shader == nullptr)
    {
        s_TextureClipMissing = true;
        ErrorString("The immediate-mode GUI cannot draw: the shader \"Hidden/Internal-GUITextureClip\" is not available");
        return nullptr;
    }
    s_TextureClipMaterial = Material::CreateMaterial(shader, kClipMaterialHideFlags);
    return s_TextureClipMaterial;
}

TextRendering::Font* Resolve(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    PPtr<TextRendering::Font> font(id);
    return font;
}
} // namespace

void SetGUIClipTextureMatrix(float x, float y, float width, float height)
{
    s_ClipRect = Rectf(x, y, width, height);
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f m = Matrix4x4f::identity;
    m(0, 0) = width > 0.0f ? 0.875f / width : infinity;
    m(1, 1) = height > 0.0f ? 0.875f / height : infinity;
    m(0, 3) = 0.0625f - x * m(0, 0);
    m(1, 3) = 0.0625f - y * m(1, 1);
    m(2, 2) = 0.0f;
    m(2, 3) = 1.0f;
    m(3, 3) = 1.0f;
    s_ClipMatrix = m;
    if (!IsGfxDeviceCreated())
        return;
    int index = -1;
    if (FindBuiltinMatrixParam("norva_GUIClipTextureMatrix", &index) && index >= 0 && index < kBuiltinMatrixCount)
        GetGfxDevice().GetBuiltinMatrices()[index] = m;
}

const Matrix4x4f& GetGUIClipTextureMatrix()
{
    return s_ClipMatrix;
}

const Rectf& GetGUIClipTextureRect()
{
    return s_ClipRect;
}

TextRendering::Font* LoadDefaultGUIFont()
{
    TextRendering::Font* font = TextRendering::GetBuiltinFont();
    if (font == nullptr)
        LogString("Couldn't load default font or font material!", 0, __FILE__, __LINE__, kLogModeLog, kInstanceIDNone, 0);
    return font;
}

void SetGUISkinFont(TextRendering::Font* font)
{
    s_SkinFont = font != nullptr ? font->GetInstanceID() : kInstanceIDNone;
}

TextRendering::Font* GetGUIStyleFont(const GUIStyle& style)
{
    if (TextRendering::Font* font = Resolve(style.m_Font.instanceID))
        return font;
    if (TextRendering::Font* font = Resolve(s_SkinFont))
        return font;
    return LoadDefaultGUIFont();
}

void DrawGUITextureClipped(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    if (texture == nullptr)
        return;
    Material* material = GetGUITextureClipMaterial();
    if (material == nullptr)
        return;
    // Eight bits a channel, as the vertices carry it.
    auto channel = [](float v) { return float(int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    const ColorRGBAf quantized(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    GUITextureBorders borders;
    borders.left = left;
    borders.right = right;
    borders.top = top;
    borders.bottom = bottom;
    DrawGUITexture(rect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), borders, quantized, 1.0f, material, -1);
}

void DrawGUITextClipped(const GUIStyle&, const Rectf&, const TextRendering::TextMeshGenerator&)
{
    // Text meshes of the immediate-mode GUI need the text clip material and
    // an immediate mesh draw this engine does not have yet.
    if (!s_TextClipReported)
        ErrorString("The immediate-mode GUI cannot draw text: the shader \"Hidden/Internal-GUITextureClipText\" is not available");
    s_TextClipReported = true;
}

void ResetGUIDrawing()
{
    s_ClipRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    s_ClipMatrix = Matrix4x4f::identity;
    s_SkinFont = kInstanceIDNone;
}
