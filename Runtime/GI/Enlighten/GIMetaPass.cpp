/*
 * Draws renderers flattened into their lightmap layout and turns the result into packed bytes for
 * the lighting kit. RenderMetaImage is the frame around it: it checks the size and device, binds a
 * temporary target of twice the size, sets the matrices, calls RenderMetaPass twice and passes the
 * pixels through the CPU clean-up. RenderMetaPass picks a meta pass for each material slot, or the
 * shared fallback material's. Both work on global device and shader state, so the order of
 * binding, drawing, reading back and restoring matters.
 */
#include "Runtime/GI/Enlighten/GIMetaPass.h"

#include <vector>

#include "Runtime/GI/Enlighten/GIInputRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Platform/LightingKit/GeoRuntime.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"

namespace
{
constinit const BuiltinVectorName kMetaLightmapST("norva_LightmapST");
constinit const BuiltinVectorName kMetaDynamicLightmapST("norva_DynamicLightmapST");

// The pointer is trusted only together with the ID: the material can be destroyed elsewhere, and
// then the ID no longer finds this object and a new one is made.
Material* s_DefaultMetaMaterial = nullptr;
InstanceID s_DefaultMetaMaterialID = kInstanceIDNone;

Material* DefaultMetaMaterial()
{
    if (s_DefaultMetaMaterialID != kInstanceIDNone && FindLiveObject(s_DefaultMetaMaterialID) == s_DefaultMetaMaterial)
        return s_DefaultMetaMaterial;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
    // The error shader stands in when "Standard" cannot be found. With neither, the ID stays none
    // and the next call tries again.
    if (shader == nullptr)
        shader = GetErrorShader();
    s_DefaultMetaMaterial = shader != nullptr ? Material::CreateMaterial(shader, 61) : nullptr;
    s_DefaultMetaMaterialID = s_DefaultMetaMaterial != nullptr ? s_DefaultMetaMaterial->GetInstanceID() : kInstanceIDNone;
    return s_DefaultMetaMaterial;
}

// For log messages only, so a destroyed object still yields printable text.
const char* NameOf(InstanceID id)
{
    const Object* object = FindLiveObject(id);
    return object != nullptr ? object->GetName() : "N/A";
}
} // namespace

// Flags 1 and 3 pass; 5 fails because bit 2 is set, and 2 fails because bit 0 is clear.
bool IsEmissiveMaterial(uint32_t lightmapFlags)
{
    return (lightmapFlags & 1u) != 0 && (lightmapFlags & 4u) == 0;
}

// Also -1 when the material has no shader, the shader has no runtime form or the active sub-shader
// index is out of range. The index belongs to the active sub-shader, so SetPass must be given that
// same sub-shader.
int32_t GetMetaPassIndex(const Material& material)
{
    const Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->m_ActiveSubShader < 0 || runtime->m_ActiveSubShader >= runtime->GetSubShaderCount())
        return -1;
    const Lumicode::SubShader* sub = runtime->GetSubShader(runtime->m_ActiveSubShader);
    // Walking from the end makes the last meta pass win when there are several.
    for (int32_t i = sub->GetPassCount() - 1; i >= 0; --i)
        if (sub->GetPass(i)->m_PassType == Lumicode::kPassMeta)
            return i;
    return -1;
}

void SetLightmapScaleOffset(const Vector4f& scaleOffset)
{
    if (!IsGfxDeviceCreated())
        return;
    Vector4f* vectors = GetGfxDevice().GetBuiltinVectors();
    // Static and dynamic layouts get the same value, so a shader may read either one. A negative
    // index is skipped, as it would write ahead of the array.
    for (int index : {kMetaLightmapST.Index(), kMetaDynamicLightmapST.Index()})
        if (index >= 0)
            vectors[index] = scaleOffset;
}

// The caller binds the target and sets view and projection first. The global shader properties
// written here are not restored and stay set after the return. A slot that cannot be drawn is
// skipped without stopping the others.
int RenderMetaPass(int target, const MetaInstance* instances, size_t count, float albedoBoost)
{
    GlobalShaderState* state = GetGlobalShaderState();
    if (state == nullptr || !IsGfxDeviceCreated())
        return 0;
    Material* fallback = DefaultMetaMaterial();
    const int32_t fallbackPass = fallback != nullptr ? GetMetaPassIndex(*fallback) : -1;
    static const FastPropertyName kOneOverBoost = MakeFastPropertyName("norva_OneOverOutputBoost");
    static const FastPropertyName kMaxOutput = MakeFastPropertyName("norva_MaxOutputValue");
    static const FastPropertyName kUseLinear = MakeFastPropertyName("norva_UseLinearSpace");
    ShaderPropertySheet& globals = state->GetProperties();
    globals.SetVector(MakeFastPropertyName("norva_MetaVertexControl"), Vector4f(0, 1, 0, 0));
    // The first component selects albedo, the second emission; exactly one is 1.
    globals.SetVector(MakeFastPropertyName("norva_MetaFragmentControl"), target == kMetaTargetAlbedo ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    // The shader gets the reciprocal: a boost of 2 becomes 0.5. Zero counts as no boost, which
    // avoids the division.
    globals.SetFloat(kOneOverBoost, albedoBoost != 0.0f ? 1.0f / albedoBoost : 1.0f);
    globals.SetFloat(kMaxOutput, 0.97f);
    globals.SetFloat(kUseLinear, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
    GfxDevice& device = GetGfxDevice();
    int draws = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The ID is resolved on each call, so an instance whose renderer is gone, or is of another
        // type, is passed over.
        MeshRenderer* renderer = static_cast<MeshRenderer*>(FindObjectOfExactType(instances[i].renderer, TypeOf<MeshRenderer>()));
        if (renderer == nullptr)
            continue;
        // Must come before GetCachedMesh, which would otherwise hand out the mesh cached earlier.
        renderer->UpdateCachedMesh();
        Mesh* mesh = renderer->GetCachedMesh();
        const int32_t slots = renderer->GetMaterialCount();
        if (mesh == nullptr || slots <= 0)
            continue;
        // Set once per instance, as its slots share one place in the lightmap.
        SetLightmapScaleOffset(instances[i].scaleOffset);
        for (int32_t slot = 0; slot < slots; ++slot)
        {
            Material* material = dynamic_cast<Material*>(FindLiveObject(renderer->GetMaterial(slot).GetInstanceID()));
            Material* chosen = material;
            int32_t pass = material != nullptr ? GetMetaPassIndex(*material) : -1;
            // Material and pass index are replaced together, since an index means nothing in
            // another material's shader. This covers empty slots as well as materials without a
            // meta pass.
            if (pass < 0)
            {
                chosen = fallback;
                pass = fallbackPass;
            }
            if (chosen == nullptr || pass < 0)
            {
                PrintConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting GI.\n",
                             material != nullptr ? material->GetName() : "N/A", NameOf(instances[i].renderer));
                continue;
            }
            // Tests the material that will be drawn: a slot that fell back is judged by the
            // fallback's flags, not its own material's.
            if (target == kMetaTargetEmission && !IsEmissiveMaterial(chosen->GetLightmapFlags()))
                continue;
            const Shader* shader = chosen->GetShader();
            const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            const uint32_t* channels = runtime != nullptr ? chosen->SetPass(pass, *state, runtime->m_ActiveSubShader) : nullptr;
            if (channels == nullptr)
                continue;
            // Applied after SetPass for each slot, so the renderer's own properties accompany
            // every one of its draws.
            if (ShaderPropertySheet* own = renderer->GetCustomProperties())
                device.ApplySharedShaderProperties(*own);
            // Slots beyond the mesh's sub-meshes draw its last one again, as
            // the mesh drawing clamps the index.
            const int32_t subMesh = renderer->GetSubsetIndex(slot);
            if (mesh->GetSubMeshCount() == 0)
                continue;
            // A queue per draw: the node is added, drawn and released before the next slot begins.
            RenderNodeQueue queue(kMemTempAlloc);
            // The renderer's extra vertex streams (its own lightmap
            // coordinates, say) follow the mesh's, as its scene draws do.
            const int32_t node = AddMeshRenderNode(queue, *mesh, Matrix4x4f::identity, renderer->GetCachedStreamMesh());
            if (node < 0)
                continue;
            device.SetWorldMatrix(Matrix4x4f::identity);
            DrawMeshNode(queue.GetNodes(), uint32_t(node), *channels, subMesh);
            ReleaseMeshNode(queue, uint32_t(node));
            ++draws;
        }
    }
    return draws;
}

// For a 64 x 32 output it renders 128 x 64, and one halving brings that back to the 64 x 32 x 4 =
// 8192 bytes that out must hold. The early returns all come before the first change of device
// state, so they have nothing to restore.
bool RenderMetaImage(int target, int32_t width, int32_t height, const MetaInstance* instances, size_t count, float albedoBoost, const GIValueGrid* grid,
                     uint8_t* out)
{
    if (out == nullptr || width <= 0 || height <= 0)
        return false;
    // Outputs larger than an atlas are refused as their systems are added;
    // one that reaches here anyway is said, not rendered at any size.
    if (width > Enlighten::kMaxAtlasSize || height > Enlighten::kMaxAtlasSize)
    {
        ErrorString(Format("Error: Global Illumination does not render albedo for a %dx%d output, larger than an atlas may be (%d texels a side).",
                           int(width), int(height), int(Enlighten::kMaxAtlasSize)));
        return false;
    }
    if (target == kMetaTargetAlbedo && (!IsGfxDeviceCreated() || GetGfxDevice().GetRenderer() == kGfxRendererNull))
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    // Emission fails here without a message; only albedo reports the missing device.
    if (!IsGfxDeviceCreated() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return false;
    const int32_t w2 = width * 2, h2 = height * 2;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTemporary(w2, h2, 0, 0, 0, target == kMetaTargetEmission ? 1 : 0, 0, 1) : nullptr;
    if (texture == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // A frame is opened only if the caller is not already inside one, and only that frame is
    // closed at the end.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const bool sRGB = device.GetSRGBWrite();
    RenderTexture::SetActive(texture);
    // Only albedo in colour space 1 is encoded as sRGB on write; emission is stored as the shader
    // puts it out.
    device.SetSRGBWrite(target == kMetaTargetAlbedo && GetActiveColorSpace() == 1);
    // Zero alpha marks the texels no draw reaches. The dilation later takes exactly these for
    // empty.
    GraphicsHelper::Clear(device, 7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix(), world = device.GetWorldMatrix();
    Matrix4x4f ortho;
    // Maps the unit square onto the whole target, so lightmap coordinates from 0 to 1 span the
    // image.
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    RenderMetaPass(target, instances, count, albedoBoost);
    // Drawn once more as wireframe where the device has it, so that thin
    // charts cover their texels.
    const bool wire = device.GetWireframe();
    device.SetWireframe(true);
    RenderMetaPass(target, instances, count, albedoBoost);
    device.SetWireframe(wire);
    std::vector<uint8_t> pixels(size_t(w2) * size_t(h2) * 4, 0);
    // ARGB32 puts alpha in the first byte; the rotation below moves it last, where the clean-up
    // expects coverage.
    ImageRef image(w2, h2, w2 * 4, kTexFormatARGB32, pixels.data());
    const bool read = device.ReadbackImage(image, 0, 0, w2, h2, 0, 0);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    // Only after the readback: once returned, the pool may hand the texture to someone else.
    pool->ReleaseTemporary(texture);
    RotateTexelBytes(pixels.data(), w2, h2);
    // The grid is compared with the doubled size, so for a 64 x 32 output it must be 128 x 64 to
    // keep the dilation inside its charts. If the readback failed, out is not written.
    const bool processed = read && DilateAndDownsample(pixels.data(), w2, h2, 1, 1, out, grid);
    device.SetSRGBWrite(sRGB);
    RenderTexture::SetActive(nullptr);
    if (beganFrame)
        device.EndFrame();
    return processed;
}
