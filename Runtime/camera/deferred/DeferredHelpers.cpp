/*
 * Supplies the stencil arithmetic, the stencil-marking states and the draw primitives that the
 * deferred passes build on. A LayerStencilTable filled by AssignLayerStencilBits joins the two
 * ends of layer exclusion: DeferredNodeStencilRef puts a layer's bit into the G-buffer stencil and
 * ExcludedLayerStencilBits turns a light's culling mask into the bits to test, so both need the
 * same table. To mark a volume, call SetMarkStencilStates, draw the mesh with the channels it
 * returns, then call RestoreColorWrites before the shading pass sets its own states.
 */
#include "Runtime/camera/deferred/DeferredHelpers.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

// Mask 0x26 names layers 1, 2 and 5: they get bits 3, 2 and 1, and the count is 3. Mask 0x1F gives
// layers 0 to 3 the bits 3 to 0, leaves layer 4 at -1 and counts 5.
void AssignLayerStencilBits(LayerStencilTable& table, uint32_t mask)
{
    table.values[0] = int32_t(mask);
    std::fill(table.values + 1, table.values + 33, -1);
    int32_t count = 0;
    for (uint32_t layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        if (count <= 3)
            table.values[1 + layer] = 3 - count;
        ++count;
    }
    table.values[33] = count;
}

uint32_t LayersExcludedByLights(const uint32_t* cullingMasks, uint32_t count)
{
    if (count == 0)
        return 0;
    // All ones is the neutral start, so a list of zero masks still ends in 0. Masks 0xFFFFFFFF and
    // 0xFFFFFFFD give 0x2, which is layer 1 alone.
    uint32_t all = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            all &= cullingMasks[i];
    return ~all;
}

uint32_t ExcludedLayerStencilBits(const LayerStencilTable& table, uint32_t lightCullingMask)
{
    uint32_t bits = 0;
    // A layer in the table's mask may still hold -1, from the fifth one on; the test in the loop
    // keeps that out of the shift, where a negative count is undefined.
    const uint32_t excluded = ~lightCullingMask & table.Mask();
    for (uint32_t layer = 0; layer < 32; ++layer)
        if ((excluded & (1u << layer)) != 0 && table.BitOfLayer(layer) >= 0)
            bits |= 1u << table.BitOfLayer(layer);
    return bits;
}

uint32_t DeferredNodeStencilRef(const LayerStencilTable& table, uint32_t layer, bool withinShadowDistance, bool notLightmapped)
{
    const int32_t bit = table.BitOfLayer(layer);
    // A lightmapped node beyond the shadow distance, on a layer with bit 3, gets 0x80 | 0x08 |
    // 0x20 = 0xA8.
    uint32_t ref = kDeferredStencilGBuffer;
    if (bit >= 0)
        ref |= 1u << bit;
    if (!withinShadowDistance)
        ref |= kDeferredStencilBeyondShadows;
    if (notLightmapped)
        ref |= kDeferredStencilNotLightmapped;
    return ref;
}

void SetLODFadeValues(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    // A fade of 0.3 gives floor(4.8) / 16 = 0.25 in y; a fade of 1 would reach 16 / 16 and is held
    // at 0.9375.
    const float a = std::fabs(fade);
    int index = -1;
    if (FindBuiltinVectorParam("norva_LODFade", &index))
        device.GetBuiltinVectors()[index] = Vector4f(a, std::min(std::floor(a * 16.0f), 15.0f) / 16.0f, 0.0f, 0.0f);
    // -0 counts as no fade.
    SetLODFadeKeywords(keywords, fade < 0.0f ? 3u : fade > 0.0f ? 1u : 0u);
}

int32_t DeferredLightPassKind(int32_t type, int32_t bakedIndex, int32_t bakeType)
{
    // Tested first, so an area light is kind 2 even with a negative baked index.
    if (type == kLightArea)
        return 2;
    if (bakedIndex < 0)
        return 0;
    return bakeType == kLightBakeMixed ? 1 : 2;
}

RenderTexture* CopyDeferredDepth(CameraRenderLoop& holder, int depthFormat, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    const GfxRendererType renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* depth = pool != nullptr ? pool->GetTemporary(width, height, depthFormat, 1, 0, 1, 0, 1)
                                           : nullptr;
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred Depth");
    depth->SetFilterMode(0);
    depth->Create();
    holder.SetBuiltinTexture(5, depth);
    device.ResolveDepthIntoTexture(nullptr, depth->GetDepthSurface());
    return depth;
}

void DrawViewportQuadAtDepth(GfxDevice& device, const Matrix4x4f& inverseProjection, const uint32_t* channels, const Rectf& rect, float depth)
{
    // The camera-space point of a viewport position at the depth: on the
    // line between its near-plane and far-plane points, which holds for
    // perspective and orthographic projections alike.
    const auto cameraPoint = [&](float x, float y) {
        Vector3f ends[2];
        for (int k = 0; k < 2; ++k)
        {
            // Viewport 0..1 becomes clip -1..1, so x = 0.25 gives -0.5; z = -1 and z = 1 unproject
            // to the near and the far plane.
            const Vector4f clip(2.0f * x - 1.0f, 2.0f * y - 1.0f, k == 0 ? -1.0f : 1.0f, 1.0f);
            const float* m = inverseProjection.m_Data;
            Vector4f p;
            p.x = m[0] * clip.x + m[4] * clip.y + m[8] * clip.z + m[12];
            p.y = m[1] * clip.x + m[5] * clip.y + m[9] * clip.z + m[13];
            p.z = m[2] * clip.x + m[6] * clip.y + m[10] * clip.z + m[14];
            p.w = m[3] * clip.x + m[7] * clip.y + m[11] * clip.z + m[15];
            const float w = p.w != 0.0f ? p.w : 1.0f;
            ends[k] = Vector3f(p.x / w, p.y / w, p.z / w);
        }
        const float span = ends[1].z - ends[0].z;
        // The camera looks down -z, hence the negated depth. With planes at 1 and 11 and depth 6,
        // span is -10 and t = (-6 + 1) / -10 = 0.5.
        const float t = span != 0.0f ? (-depth - ends[0].z) / span : 0.0f;
        return ends[0] + (ends[1] - ends[0]) * t;
    };
    const float corners[4][2] = {{rect.x, rect.y}, {rect.x, rect.y + rect.height}, {rect.x + rect.width, rect.y + rect.height}, {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const auto& corner : corners)
    {
        const Vector3f p = cameraPoint(corner[0], corner[1]);
        device.ImmediateTexCoord(0, p.x, p.y, p.z);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

namespace
{
// Kept as an ID, not a pointer, so that a material destroyed elsewhere resolves to null and is
// made again.
InstanceID gStencilWriteMaterial = kInstanceIDNone;

Material* ResolveMaterial(InstanceID id)
{
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}
} // namespace

Material* GetStencilWriteMaterial()
{
    if (Material* material = ResolveMaterial(gStencilWriteMaterial))
        return material;
    Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader("Hidden/Internal-StencilWrite") : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, 0x3D) : nullptr;
    gStencilWriteMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    return material;
}

void DestroyStencilWriteMaterial()
{
    if (Material* material = ResolveMaterial(gStencilWriteMaterial))
        DestroyObject(material);
    gStencilWriteMaterial = kInstanceIDNone;
}

const uint32_t* SetMarkStencilStates(GfxDevice& device, uint32_t excludedLayerBits, GlobalShaderState& pass)
{
    Material* material = GetStencilWriteMaterial();
    const uint32_t* channels = material != nullptr ? material->SetPass(0, pass, 0) : nullptr;
    if (channels == nullptr)
        return nullptr;
    GfxBlendState blend;
    for (GfxBlendTargetState& target : blend.targets)
    {
        target.writeMask = 15;
        target.srcBlend = target.srcBlendAlpha = 1;
        target.dstBlend = target.dstBlendAlpha = 0;
    }
    // Both users of the marking have a single colour surface bound, so closing target 0 is enough
    // to leave the picture unchanged.
    blend.targets[0].writeMask = 0;
    GfxStencilState stencil;
    stencil.enabled = 1;
    stencil.writeMask = uint8_t(kDeferredStencilLightVolume);
    stencil.front = stencil.back = GfxStencilFaceState{uint8_t(excludedLayerBits != 0 ? 6 : 8), 0, 0, 5};
    GfxRasterState raster;
    // Neither side may be culled, since bit 4 works by parity. A scene point inside the closed
    // mesh has just the back face behind it, one flip, and ends set; a point in front of the mesh
    // has two faces behind it and a point past it has none, so both end clear.
    raster.cullMode = 0;
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 4;
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(stencil), int(excludedLayerBits | 192u));
    return channels;
}

// Sets a fresh blend state instead of the one bound before the marking, so the shading pass has to
// apply its own blending afterwards through SetPass.
void RestoreColorWrites(GfxDevice& device)
{
    GfxBlendState blend;
    for (GfxBlendTargetState& target : blend.targets)
        target.writeMask = 15;
    device.SetBlendState(device.CreateBlendState(blend));
}

// The channels pointer is dereferenced and must not be null. The mesh goes through a temporary
// node queue, is skipped when no node can be made, and leaves the world matrix at identity
// whatever it was before.
void DrawMeshWithChannels(Mesh& mesh, const Matrix4x4f& matrix, const uint32_t* channels)
{
    GfxDevice& device = GetGfxDevice();
    RenderNodeQueue queue(kMemTempAlloc);
    const int32_t node = AddMeshRenderNode(queue, mesh, matrix);
    if (node < 0)
        return;
    device.SetWorldMatrix(matrix);
    for (uint32_t subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
        DrawMeshNode(queue.GetNodes(), uint32_t(node), *channels, int32_t(subMesh));
    ReleaseMeshNode(queue, uint32_t(node));
    device.SetWorldMatrix(Matrix4x4f::identity);
}
