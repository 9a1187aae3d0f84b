/*
 * Draws GUI textures and text through two materials made on first use, and converts script-side
 * content and the default skin to native form. Both draw functions get their material from
 * GetClipMaterial, which finds the shader and also makes the clip mask, set as a global shader
 * texture. SetGUIClipTextureMatrix keeps the clip matrix here and copies it to the device. Engine
 * objects are remembered by instance ID, so one destroyed elsewhere is noticed at the next lookup.
 * ReleaseGUIDrawing destroys the mask and materials, while ResetGUIDrawing restores the other
 * settings and lets failed lookups run again.
 */
#include "Runtime/imgui/IMGUIDrawing.h"

#include <algorithm>
#include <limits>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/effects/GUITexture.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureBuiltins.h"

namespace
{
// Matrix and rectangle are kept apart from the device, so the getters answer with the last values
// set even when no device exists.
Matrix4x4f s_ClipMatrix = Matrix4x4f::identity;
Rectf s_ClipRect(0.0f, 0.0f, 1.0f, 1.0f);
InstanceID s_SkinFont = kInstanceIDNone;

constexpr uint32_t kClipMaterialHideFlags = 61;
// Tied to the constants in SetGUIClipTextureMatrix: 0.0625 is one texel of 16 and 0.875 is the 14
// interior texels. Another size needs other constants there.
constexpr int kClipMaskSize = 16;
constexpr const char* kTextureClipShader = "Hidden/Internal-GUITextureClip";
constexpr const char* kTextClipShader = "Hidden/Internal-GUITextureClipText";

// A shader the GUI draws with; a missing one is reported once and the GUI
// then draws nothing with it.
struct ClipMaterial
{
    const char* shaderName;
    InstanceID material = kInstanceIDNone;
    // Set only when the shader is not found and cleared only by ResetGUIDrawing. A failed material
    // creation does not set it, so that is tried again on the next draw.
    bool missing = false;
};
ClipMaterial s_TextureClip{kTextureClipShader};
ClipMaterial s_TextClip{kTextClipShader};
InstanceID s_ClipMask = kInstanceIDNone;
InstanceID s_DefaultSkin = kInstanceIDNone;
bool s_DefaultSkinLookedUp = false;
// Shared by all callers of the one-argument ConvertGUIContent, so a reference to it holds its
// content only until the next such call.
GUIContent s_TempContent;

// Opaque inside, transparent on the one-texel border the clip matrix maps
// everything outside the clip rectangle onto.
void ClipMaskPixel(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    // With 16 x 16 texels, columns and rows 1 to 14 get 255, while 0 and 15 get 0.
    const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    pixel[0] = border ? 0 : 255;
}

Texture2D* EnsureClipMask()
{
    // An ID that no longer resolves falls through to the code below, which makes a new mask.
    if (s_ClipMask != kInstanceIDNone)
    {
        PPtr<Texture2D> kept(s_ClipMask);
        if (Texture2D* mask = kept)
            return mask;
    }
    Texture2D* mask = CreateBuiltinTexture("NorvaGUIClip", kClipMaskSize, kClipMaskSize, kTexFormatAlpha8, ClipMaskPixel, 0, false);
    if (mask == nullptr)
    {
        ErrorString("The immediate-mode GUI could not make its clip texture \"NorvaGUIClip\"");
        return nullptr;
    }
    mask->SetFilterMode(0);
    mask->SetWrapMode(1);
    s_ClipMask = mask->GetInstanceID();
    // Done only when a mask is made; later calls return the kept mask without setting the property
    // again.
    if (GlobalShaderState* global = GetGlobalShaderState())
        global->GetProperties().SetTexture(MakeFastPropertyName("_GUIClipTexture"), mask);
    return mask;
}

Material* GetClipMaterial(ClipMaterial& entry)
{
    if (entry.material != kInstanceIDNone)
    {
        PPtr<Material> kept(entry.material);
        if (Material* material = kept)
            return material;
        // The material was destroyed elsewhere. Forgetting its ID lets the code below make a new
        // one.
        entry.material = kInstanceIDNone;
    }
    // Checked after the kept material, so the latch stops only the shader search and its error
    // message, which would otherwise repeat on every draw.
    if (entry.missing)
        return nullptr;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(entry.shaderName) : nullptr;
    if (shader == nullptr)
    {
        entry.missing = true;
        ErrorString(std::string("The immediate-mode GUI cannot draw: the shader \"") + entry.shaderName + "\" is not available");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kClipMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    entry.material = material->GetInstanceID();
    // The mask is made along with the material, so a caller that only draws need not ask for it. A
    // failure is logged there and does not hold back the material.
    EnsureClipMask();
    return material;
}

Material* GetGUITextureClipMaterial()
{
    return GetClipMaterial(s_TextureClip);
}

Material* GetGUITextTextureClipMaterial()
{
    return GetClipMaterial(s_TextClip);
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
    // Maps the rectangle's width onto 0.0625 to 0.9375 of the mask. With x = 10 and width = 200
    // the scale is 0.004375 and the offset 0.0625 - 0.04375 = 0.01875, so position 10 lands on
    // 0.0625 and 210 on 0.9375.
    m(0, 0) = width > 0.0f ? 0.875f / width : infinity;
    m(1, 1) = height > 0.0f ? 0.875f / height : infinity;
    m(0, 3) = 0.0625f - x * m(0, 0);
    m(1, 3) = 0.0625f - y * m(1, 1);
    // Depth plays no part in clipping: whatever z comes in, the result is 1.
    m(2, 2) = 0.0f;
    m(2, 3) = 1.0f;
    m(3, 3) = 1.0f;
    s_ClipMatrix = m;
    if (!IsGfxDeviceCreated())
        return;
    // The device's slot is looked up by name, and the index is checked against the array's size
    // before it is written. An unknown name leaves the device as it was.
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
    // Only the ID is kept, so the font may be destroyed while set; GetGUIStyleFont then passes on
    // to the default font.
    s_SkinFont = font != nullptr ? font->GetInstanceID() : kInstanceIDNone;
}

TextRendering::Font* GetGUIStyleFont(const GUIStyle& style)
{
    // Each step falls through both when no font is set and when the set one no longer resolves.
    // The result is null only if the default font cannot be loaded either.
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
    // Clamped and rounded to the nearest of 256 steps: 0.5 gives int(128.0) = 128 and so 128 /
    // 255, about 0.502, and anything above 1 becomes 1.
    const ColorRGBAf quantized(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    GUITextureBorders borders;
    borders.left = left;
    borders.right = right;
    borders.top = top;
    borders.bottom = bottom;
    DrawGUITexture(rect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), borders, quantized, 1.0f, material, -1);
}

void DrawGUITextClipped(const GUIStyle& style, const Rectf& rect, const TextRendering::TextMeshGenerator& generator)
{
    Material* material = GetGUITextTextureClipMaterial();
    Mesh* mesh = generator.GetMesh();
    // Every early return in this function comes before the device's matrices are changed, so none
    // of them has anything to restore.
    if (material == nullptr || mesh == nullptr || !IsGfxDeviceCreated())
        return;
    // One material serves every style's text, so colour and font texture are written again for
    // each draw rather than trusted from the last one.
    material->BuildShaderProperties();
    material->UnshareMaterialData();
    // The text's colours are baked into its vertices.
    material->SetColor(MakeFastPropertyName("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    if (TextRendering::Font* font = GetGUIStyleFont(style))
        if (Texture* texture = font->GetTexturePointer())
            material->SetTexture(CameraPropertyNames::kBlitMainTex, texture);

    Shader* shader = material->GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* global = GetGlobalShaderState();
    if (runtime == nullptr || global == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Both matrices are saved because the text is placed through the view matrix and the draw may
    // set the world matrix. The saved world matrix also becomes the node's own transform.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    // The mesh is not rebuilt for its position: the generator's offset for this rectangle becomes
    // a plain translation that replaces the view matrix.
    const Vector2f offset = generator.GetTextOffset(rect);
    Matrix4x4f view = Matrix4x4f::identity;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    RenderNodeQueue queue(kMemTempAlloc);
    const int32_t node = AddMeshRenderNode(queue, *mesh, savedWorld);
    // A negative index means no node was added. The draw is then skipped, but the matrices are
    // still restored below.
    if (node >= 0)
    {
        const int32_t passCount = material->GetPassCount();
        for (int32_t i = 0; i < passCount; ++i)
        {
            // The pass answers with the vertex channels it needs, which the draw call takes; a
            // null answer skips that pass only.
            const uint32_t* channels = material->SetPass(i, *global, runtime->m_ActiveSubShader);
            if (channels != nullptr)
                DrawMeshNode(queue.GetNodes(), uint32_t(node), *channels, 0);
        }
        // All passes draw the same node, so it is released once, after the last.
        ReleaseMeshNode(queue, uint32_t(node));
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

Texture2D* GetGUIClipTexture()
{
    return EnsureClipMask();
}

void LoadBuiltinGUISkinScript()
{
    const InstanceID script = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<ManagedScript>(), "GUISkin");
    // Called for its side effect of loading the script; the result is not needed.
    if (script != kInstanceIDNone)
        ResolvePPtrInstanceID(script);
}

ScriptingObjectPtr GetDefaultGUISkin(int32_t index)
{
    if (index != 0)
        return nullptr;
    // Looked up once: a missing skin is said the first time, not every pass.
    if (!s_DefaultSkinLookedUp)
    {
        // Set before the lookup, so a failed one also counts as done and null is returned from
        // then on until ResetGUIDrawing.
        s_DefaultSkinLookedUp = true;
        LoadBuiltinGUISkinScript();
        if (Object* skin = GetBuiltinResourceManager().GetResource(TypeOf<ManagedBehaviour>(), "GameSkin/GameSkin.guiskin"))
            s_DefaultSkin = skin->GetInstanceID();
    }
    // Resolved on every call, so a skin destroyed since the lookup gives null. The type test
    // guards the cast below.
    Object* object = s_DefaultSkin != kInstanceIDNone ? FindObjectByInstanceID(s_DefaultSkin) : nullptr;
    if (object == nullptr || !object->Is<ManagedBehaviour>())
        return nullptr;
    return static_cast<ManagedBehaviour*>(object)->GetInstance();
}

GUIContent& ConvertGUIContent(ScriptingObjectPtr content)
{
    ConvertGUIContent(content, s_TempContent);
    return s_TempContent;
}

void ConvertGUIContent(ScriptingObjectPtr content, GUIContent& target)
{
    // Cleared first, so a null content, a field the class lacks or a null string leaves empty
    // values and nothing from an earlier conversion.
    target = GUIContent();
    if (content == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        return;
    }
    const trx::Class* klass = content->GetClass();
    // Gives the address of the named field inside the managed object, from the object's start plus
    // the field's offset, or null when the class has no such field.
    auto field = [&](const char* name) -> trx::Object** {
        const trx::Field* f = FindManagedField(klass, name);
        return f != nullptr ? reinterpret_cast<trx::Object**>(reinterpret_cast<char*>(content) + GetManagedFieldOffset(f)) : nullptr;
    };
    auto text = [](trx::Object** slot) {
        if (slot == nullptr || *slot == nullptr)
            return UTF16String();
        const trx::String* string = reinterpret_cast<const trx::String*>(*slot);
        // Built from the character pointer and the length, so the text need not end in a zero.
        return UTF16String(reinterpret_cast<const UTF16Char*>(string->Chars()), string->Length());
    };
    target.text = text(field("m_Text"));
    target.tooltip = text(field("m_Tooltip"));
    // The slot holds the managed wrapper. When no native object stands behind it, the image stays
    // none.
    if (trx::Object** image = field("m_Image"); image != nullptr && *image != nullptr)
        if (Object* texture = GetNativeObject(reinterpret_cast<ScriptingObjectPtr>(*image)))
            target.image = texture->GetInstanceID();
}

void ReleaseGUIDrawing()
{
    // The last drawn content's texts would outlive the module.
    s_TempContent = GUIContent();
    // Unset before the mask is destroyed, so the global property does not go on naming a dead
    // texture.
    if (s_ClipMask != kInstanceIDNone)
        if (GlobalShaderState* global = GetGlobalShaderState())
            global->GetProperties().SetTexture(MakeFastPropertyName("_GUIClipTexture"), nullptr);
    // Objects that are already gone are skipped, and each ID is cleared either way, so a second
    // call does nothing and a later draw makes them anew.
    for (InstanceID* id : {&s_ClipMask, &s_TextureClip.material, &s_TextClip.material})
    {
        if (Object* object = *id != kInstanceIDNone ? FindObjectByInstanceID(*id) : nullptr)
            DestroyObject(object);
        *id = kInstanceIDNone;
    }
}

void ResetGUIDrawing()
{
    s_ClipRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    s_ClipMatrix = Matrix4x4f::identity;
    s_SkinFont = kInstanceIDNone;
    s_DefaultSkin = kInstanceIDNone;
    s_DefaultSkinLookedUp = false;
    s_TempContent = GUIContent();
    // Lets each shader be looked up, and reported if absent, once more. The mask and material IDs
    // are left alone here, since ReleaseGUIDrawing owns their clean-up.
    s_TextureClip.missing = false;
    s_TextClip.missing = false;
}
