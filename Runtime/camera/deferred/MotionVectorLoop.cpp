/*
 * Draws per-pixel motion in two layers: a full-screen quad for the camera's own motion, then, over
 * it, the opaque objects picked by BuildMotionVectorItems. RenderMotionVectors drives the rest: it
 * checks camera, settings and shader, takes a temporary texture, draws both layers, then puts the
 * camera's target, viewport and matrices back. It needs a current camera and a context whose
 * opaque list and node queue are already filled. The material is kept between renders as a pointer
 * paired with an instance ID, and the pointer counts only while the ID still resolves to it.
 */
#include "Runtime/camera/deferred/MotionVectorLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/deferred/DeferredHelpers.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
namespace D = DeferredPropertyNames;

// Two half-float channels.
constexpr int kFormatRGHalf = 13;
// Not an owning reference: the material can be destroyed elsewhere, so compare this with what
// gMotionMaterialID resolves to before using it.
Material* gMotionMaterial = nullptr;
InstanceID gMotionMaterialID = kInstanceIDNone;
MotionVectorStats* gMotionVectorStatsSink = nullptr;
} // namespace

void DestroyMotionVectorMaterial()
{
    // The ID is resolved first and the stored pointer only compared, so a material that is already
    // gone is neither touched nor destroyed twice.
    Object* object = gMotionMaterialID != kInstanceIDNone ? FindObjectByInstanceID(gMotionMaterialID) : nullptr;
    if (object != nullptr && object == gMotionMaterial)
        DestroyObject(object);
    gMotionMaterial = nullptr;
    gMotionMaterialID = kInstanceIDNone;
}

MotionVectorStats* SetMotionVectorStatsSink(MotionVectorStats* sink)
{
    MotionVectorStats* previous = gMotionVectorStatsSink;
    gMotionVectorStatsSink = sink;
    return previous;
}

uint32_t GetMotionVectorMode(const RenderNode& node)
{
    // The mask keeps the two mode bits: flags of 0x800 have bit 11 set and give 2, force no
    // motion.
    return (node.data.rendererFlags >> kRendererMotionVectorsShift) & 3u;
}

bool FindMotionVectorPass(const Shader* shader, Lumicode::Pass*& pass, int32_t& passIndex)
{
    // The out parameters are written only on success, so callers give them starting values. A null
    // shader, or one without an active sub-shader, ends in false like a missing pass.
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return false;
    for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
        if (subShader->GetPass(p)->m_PassType == Lumicode::kPassMotionVectors)
        {
            pass = subShader->GetPass(p);
            passIndex = p;
            return true;
        }
    return false;
}

bool MatricesNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The tolerance is absolute and per element, whatever the size of the values: a translation
    // that changed by 0.001 counts as moved.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return false;
    return true;
}

void BuildMotionVectorItems(const RenderQueueEntry* entries, uint32_t count, const RenderNode* nodes, const MotionVectorPass& motion,
                            const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection,
                            dynamic_array<MotionVectorDrawItem>& out)
{
    // The previous contents go first. Items come out in entry order, at most one per entry, and
    // refer to entries by index, so the entry list must stay unchanged while they are in use.
    out.clear();
    out.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        const RenderQueueEntry& entry = entries[k];
        const RenderNode& node = nodes[entry.nodeIndex];
        const uint32_t mode = GetMotionVectorMode(node);
        // This mode wins over everything below, even over a shader with a motion pass of its own.
        if (mode == kMotionVectorModeNone)
            continue;
        Lumicode::Pass* ownPass = nullptr;
        int32_t ownIndex = -1;
        const bool ownMotion = FindMotionVectorPass(entry.shader, ownPass, ownIndex);
        // An entry is dropped only when all four conditions hold. An unmoved node needs no draw
        // because the camera's quad already covers its pixels. One forced to no motion must draw
        // even when still, or the camera's motion would remain there.
        if ((node.data.rendererFlags & kRendererLastPositionDataBit) == 0 && !ownMotion &&
            MatricesNearlyEqual(node.worldMatrix, node.previousWorldMatrix) && mode != kMotionVectorModeForceNoMotion)
            continue;
        MotionVectorDrawItem item;
        item.pass = motion;
        if (ownMotion)
        {
            // A material index past the node's materials leaves null here; the item is still made,
            // and the draw loop passes over it.
            const ThreadSharedObject* material =
                entry.materialIndex < uint32_t(node.materialCount) ? node.materials[entry.materialIndex].sharedMaterialData : nullptr;
            item.pass = MotionVectorPass{static_cast<const SharedMaterialData*>(material), entry.shader, ownPass, ownIndex};
        }
        item.entryIndex = k;
        item.previousViewProjection = previousViewProjection;
        item.previousLocalToWorld = node.previousWorldMatrix;
        item.nonJitteredViewProjection = nonJitteredViewProjection;
        out.push_back(item);
    }
}

bool MotionVectorShaderUsable(const Shader* shader)
{
    // The error shader is refused outright, whatever passes it has.
    const Lumicode::Shader* runtime = shader != nullptr && shader != GetErrorShader() ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    Lumicode::Pass* pass = nullptr;
    int32_t index = -1;
    // The minimum of three passes covers the fixed indices 1 and 2 that RenderMotionVectors uses
    // for the camera's quad.
    return subShader != nullptr && subShader->GetPassCount() >= 3 && FindMotionVectorPass(shader, pass, index);
}

bool RenderMotionVectors(CameraRenderLoop& holder)
{
    RenderLoopContext* context = holder.context;
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    GlobalShaderState* global = GetGlobalShaderState();
    if (context == nullptr || camera == nullptr || settings == nullptr || global == nullptr || context->nodeQueue == nullptr)
        return false;
    // Both bits are required: a camera asking for motion vectors without depth gets no texture.
    const uint32_t wanted = kDepthTextureDepth | kDepthTextureMotionVectors;
    if ((camera->GetDepthTextureMode() & wanted) != wanted)
        return false;
    const BuiltinShaderSettings& shaderSettings = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    // Mode 0 leaves the shader null, which the usability check below turns into an early return.
    Object* found = shaderSettings.m_Mode != 0 ? ResolvePPtrInstanceID(shaderSettings.m_Shader.instanceID) : nullptr;
    Shader* shader = found != nullptr && found->Is<Shader>() ? static_cast<Shader*>(found) : nullptr;
    if (!MotionVectorShaderUsable(shader) || GetGraphicsCaps().supportsRenderTextureFormat[kFormatRGHalf] == 0)
        return false;
    // A material destroyed meanwhile is made again.
    if (gMotionMaterial != nullptr && FindObjectByInstanceID(gMotionMaterialID) != gMotionMaterial)
        gMotionMaterial = nullptr;
    SetupCustomRenderPathMaterial(shaderSettings, gMotionMaterial, 3);
    gMotionMaterialID = gMotionMaterial != nullptr ? gMotionMaterial->GetInstanceID() : kInstanceIDNone;
    // The pass index is searched on the settings' shader but used with this material, so the two
    // must agree.
    if (gMotionMaterial == nullptr || gMotionMaterial->GetShader() != shader)
        return false;
    MotionVectorPass motion;
    motion.shader = shader;
    if (!FindMotionVectorPass(shader, motion.pass, motion.passIndex))
        return false;
    // Acquired after the other checks so that their returns have nothing to give back. From here
    // on, each way out has to release it.
    motion.material = gMotionMaterial->AcquireSharedMaterialData();
    if (motion.material == nullptr)
        return false;

    const Matrix4x4f& previous = camera->GetPreviousViewProjection();
    Matrix4x4f nonJittered = context->camera.projection;
    nonJittered *= context->camera.worldToCamera;

    // The camera's target and its depth when it is not multi-sampled, else
    // a depth buffer of the motion texture's own.
    RenderTexture* target = camera->GetCurrentTarget();
    // A null target is tested first, so the code below may use the target whenever ownDepth is
    // false. Colour and depth bound together have to match, hence the target's data size when its
    // depth is shared and the screen rectangle otherwise. A target with 4 samples takes the second
    // way, one with 1 sample the first.
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() >= 2;
    const RectInt screen = camera->GetScreenViewportRect();
    const int width = ownDepth ? screen.width : target->GetDataWidth();
    const int height = ownDepth ? screen.height : target->GetDataHeight();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool != nullptr && width > 0 && height > 0 ? pool->GetTemporary(width, height, ownDepth ? 2 : 0, kFormatRGHalf, 0, 1, 0, 1)
                                                                        : nullptr;
    if (texture == nullptr)
    {
        // The early return has to balance the acquire above.
        Material::ReleaseSharedMaterialData(const_cast<SharedMaterialData*>(motion.material));
        return false;
    }
    texture->SetName("Camera MotionVectors");
    texture->Create();
    // Nothing in this function hands the temporary back to the pool: it stays in the holder's slot
    // and is still bound as a global texture after the return.
    holder.SetBuiltinTexture(15, texture);
    RenderSurfaceHandle color = texture->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, ownDepth ? texture->GetDepthSurface() : target->GetDepthSurface(), &texture, 0, 0, 0, 0);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt(0, 0, width, height));
    // A shared depth buffer must not be cleared, since it holds the scene's depth. The colour then
    // needs no clear either, because the quad below covers the whole viewport.
    if (ownDepth)
        GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);

    // The camera's own motion over every pixel.
    {
        DeviceViewProjectionScope matrices(device);
        Matrix4x4f inverse;
        // Taken from the camera's own projection, not from the orthographic one loaded on the next
        // line.
        Matrix4x4f::Invert_Full(context->camera.projection, inverse);
        LoadOrthoProjection(device, 0.0f, context->camera.farClip);
        gMotionMaterial->SetMatrix(D::kNonJitteredVP, nonJittered);
        gMotionMaterial->SetMatrix(D::kPreviousVP, previous);
        // A copy, so that what the pass sets does not reach the global shader state.
        GlobalShaderState pass(*global);
        // If the pass cannot be set, only the camera's layer is missing; the objects below are
        // still drawn.
        if (const uint32_t* channels = gMotionMaterial->SetPass(ownDepth ? 2 : 1, pass, 0))
            DrawViewportQuadAtDepth(device, inverse, channels, Rectf(0, 0, 1, 1), context->camera.nearClip);
    }

    // The objects that moved, in the motion order.
    dynamic_array<MotionVectorDrawItem> items(kMemTempJobAlloc);
    BuildMotionVectorItems(context->opaque.data(), uint32_t(context->opaque.size()), context->nodeQueue->GetNodes(), motion, previous,
                           nonJittered, items);
    dynamic_array<MotionVectorItem> order(kMemTempJobAlloc);
    dynamic_array<uint32_t> itemOfEntry(kMemTempJobAlloc);
    // Without room for the lookup no object draws its motion (the camera's stays).
    if (!itemOfEntry.resize_filled(context->opaque.size(), 0))
        items.clear();
    // Only entry indices are sorted, and itemOfEntry leads back to the items. With items for
    // entries 2 and 5, slot 2 holds 0 and slot 5 holds 1; the other slots keep a meaningless 0
    // that is not read, because the order names entries 2 and 5 only.
    for (uint32_t i = 0; i < items.size(); ++i)
    {
        order.push_back(MotionVectorItem{items[i].entryIndex});
        itemOfEntry[items[i].entryIndex] = i;
    }
    // The comparison reads entries and nodes through these pointers, so neither array may change
    // during the sort.
    MotionVectorNodeLess less;
    less.context.entries = context->opaque.data();
    less.context.nodes = context->nodeQueue->GetNodes();
    SortMotionVectorItems(order.data(), uint32_t(order.size()), less);
    device.SetViewMatrix(context->camera.worldToCamera);
    DrawBatcher batcher;
    batcher.Init(*context->nodeQueue, false, false);
    const RenderNode* nodes = context->nodeQueue->GetNodes();
    for (const MotionVectorItem& ordered : order)
    {
        const MotionVectorDrawItem& item = items[itemOfEntry[ordered.entryIndex]];
        const RenderQueueEntry& entry = context->opaque[item.entryIndex];
        const RenderNode& node = nodes[entry.nodeIndex];
        // The properties set below differ per object, so the previous object's geometry has to be
        // submitted before they change. Objects are therefore not merged with each other here.
        batcher.Flush();
        if (item.pass.material == nullptr)
            continue;
        // A fresh copy per object keeps one object's keywords and matrices from carrying over to
        // the next.
        GlobalShaderState pass(*global);
        // Only the sign of the fade is passed: -0.3 becomes -1, 0.4 becomes 1, and 0 stays 0.
        SetLODFadeValues(device, pass.GetKeywords(), node.lodFade < 0.0f ? -1.0f : node.lodFade > 0.0f ? 1.0f : 0.0f);
        SetWorldTransformSign((node.transformType & kMirrorScaleBit) != 0);
        ShaderPropertySheet& properties = pass.GetProperties();
        properties.SetFloat(D::kHasLastPositionData, (node.data.rendererFlags & kRendererLastPositionDataBit) != 0 ? 1.0f : 0.0f);
        properties.SetFloat(D::kForceNoMotion, GetMotionVectorMode(node) == kMotionVectorModeForceNoMotion ? 1.0f : 0.0f);
        properties.SetFloat(D::kMotionVectorDepthBias, -0.001f);
        properties.SetMatrix(D::kNonJitteredVP, item.nonJitteredViewProjection);
        properties.SetMatrix(D::kPreviousVP, item.previousViewProjection);
        properties.SetMatrix(D::kPreviousM, item.previousLocalToWorld);
        if (batcher.SetPass(*item.pass.material, pass, item.pass.shader, item.pass.pass, item.pass.passIndex, false, 0))
            batcher.Add(entry.nodeIndex, int32_t(entry.subMeshIndex));
    }
    // The last object is still waiting in the batcher, and it must be drawn before its material
    // data is released.
    batcher.Flush();
    Material::ReleaseSharedMaterialData(const_cast<SharedMaterialData*>(motion.material));
    if (gMotionVectorStatsSink != nullptr)
    {
        ++gMotionVectorStatsSink->textures;
        gMotionVectorStatsSink->objectItems = uint32_t(items.size());
        gMotionVectorStatsSink->ownDepth = ownDepth;
    }

    // The viewport is left out here and set by hand next, because the camera may cover only part
    // of its target.
    RenderTexture::SetActive(camera->GetCurrentTarget(), 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    device.SetViewport(RectInt(context->camera.viewport[0], context->camera.viewport[1], context->camera.viewport[2], context->camera.viewport[3]));
    SetCameraMatrices(context->camera);
    // Bound for later shaders only now, when the texture is no longer the active render target.
    global->GetProperties().SetTexture(D::kCameraMotionVectorsTexture, texture);
    return true;
}
