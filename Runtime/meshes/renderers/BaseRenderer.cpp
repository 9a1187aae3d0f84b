/*
 * Keeps two tables of culling callbacks, indexed by renderer type, and does the flag, matrix and
 * bounds upkeep that renderers share. Registration fills the tables; InvokeCullingCallbacks reads
 * the type from the renderer's own flags and runs the single-renderer callbacks first, then the
 * list callbacks. The bounds getters go through UpdateTransformInfoIfDirty, so a subclass's
 * UpdateTransformInfo runs from there only when a dirty byte is set.
 */
#include "Runtime/meshes/renderers/BaseRenderer.h"

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/CallbackArray.h"
#include "Runtime/core/logging/LogAssert.h"

namespace
{
CallbackArrayWith<BaseRenderer&, void*> s_CullingCallbacks[kRendererTypeCount];
constexpr int kMaxListCullingCallbacks = 4;
RendererListCullingCallback s_ListCullingCallbacks[kRendererTypeCount][kMaxListCullingCallbacks];
}

void RegisterRendererListCullingCallback(uint32_t rendererType, RendererListCullingCallback callback)
{
    if (rendererType >= kRendererTypeCount || callback == nullptr)
        return;
    // The whole row is searched for a duplicate before a slot is taken, because unregistering
    // leaves holes. With slots {null, B}, registering B again must find slot 1 and not fill slot
    // 0, or B would run twice per call.
    for (RendererListCullingCallback& slot : s_ListCullingCallbacks[rendererType])
        if (slot == callback)
            return;
    for (RendererListCullingCallback& slot : s_ListCullingCallbacks[rendererType])
        if (slot == nullptr)
        {
            slot = callback;
            return;
        }
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}

void UnregisterRendererListCullingCallback(uint32_t rendererType, RendererListCullingCallback callback)
{
    if (rendererType >= kRendererTypeCount)
        return;
    // Entries are cleared in place and later ones do not move up, so the loops over a row have to
    // skip null slots and not stop at the first.
    for (RendererListCullingCallback& slot : s_ListCullingCallbacks[rendererType])
        if (slot == callback)
            slot = nullptr;
}

void InvokeRendererListCullingCallbacks(uint32_t rendererType, BaseRenderer* const* renderers, size_t count, void* camera)
{
    if (rendererType >= kRendererTypeCount || count == 0)
        return;
    for (RendererListCullingCallback callback : s_ListCullingCallbacks[rendererType])
        if (callback != nullptr)
            callback(renderers, count, camera);
}

namespace
{
bool HasRendererListCullingCallbacks(uint32_t rendererType)
{
    // The index is not range-checked here; HasRendererCullingCallbacks tests the type first and
    // its && keeps a bad one from getting this far.
    for (RendererListCullingCallback callback : s_ListCullingCallbacks[rendererType])
        if (callback != nullptr)
            return true;
    return false;
}
} // namespace

void RegisterRendererCullingCallback(uint32_t rendererType, RendererCullingCallback callback)
{
    if (rendererType < kRendererTypeCount)
        s_CullingCallbacks[rendererType].Register(callback);
}

void UnregisterRendererCullingCallback(uint32_t rendererType, RendererCullingCallback callback)
{
    if (rendererType < kRendererTypeCount)
        s_CullingCallbacks[rendererType].Unregister(callback);
}

bool HasRendererCullingCallbacks(uint32_t rendererType)
{
    return rendererType < kRendererTypeCount && (s_CullingCallbacks[rendererType].GetCount() != 0 || HasRendererListCullingCallbacks(rendererType));
}

void InvokeRendererCullingCallbacks(uint32_t rendererType, BaseRenderer& renderer, void* camera)
{
    if (rendererType < kRendererTypeCount)
        s_CullingCallbacks[rendererType].Invoke(renderer, camera);
}

BaseRenderer::BaseRenderer(uint32_t rendererType)
{
    // This assigns the whole word, so flags not named here start clear.
    m_RendererData.copied.rendererFlags = (rendererType & kRendererTypeMask) | (1u << kRendererCastShadowsShift) | kRendererReceiveShadowsBit |
                                          (1u << kRendererMotionVectorsShift);
}

BaseRenderer::~BaseRenderer() = default;

int32_t BaseRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    return FillRenderNodeFull(queue, request);
}

void BaseRenderer::InvokeCullingCallbacks()
{
    const uint32_t type = GetRendererType();
    if (type >= kRendererTypeCount)
        return;
    void* camera = GetCameraRegistry().GetCurrentCamera();
    s_CullingCallbacks[type].Invoke(*this, camera);
    // The list callbacks expect an array of pointers, and the address of this local serves as an
    // array of one. It is gone after the call, so a callback must not keep the list pointer.
    BaseRenderer* self = this;
    InvokeRendererListCullingCallbacks(type, &self, 1, camera);
}

void BaseRenderer::RendererBecameVisible()
{
    m_RendererData.copied.rendererFlags |= kRendererVisibleBit;
}

void BaseRenderer::RendererBecameInvisible()
{
    m_RendererData.copied.rendererFlags &= ~uint32_t(kRendererVisibleBit);
}

void BaseRenderer::StorePreviousMatrix()
{
    // Has to run before UpdateTransformInfo replaces the world matrix; afterwards both matrices
    // would be equal and the movement between them lost.
    m_RendererData.previousWorldMatrix = m_RendererData.worldMatrix;
}

void BaseRenderer::UpdateTransformInfoIfDirty()
{
    if (m_RendererData.transformDirty == 0 && m_RendererData.boundsDirty == 0)
        return;
    // The bytes are cleared only after the update, which reads them to decide what to refresh.
    // Both start at 1, so the first query computes the bounds.
    UpdateTransformInfo();
    ClearDirtyBytes();
}

const AABB& BaseRenderer::GetWorldAABB()
{
    UpdateTransformInfoIfDirty();
    return m_RendererData.worldAABB;
}

const AABB& BaseRenderer::GetLocalAABB()
{
    UpdateTransformInfoIfDirty();
    return m_RendererData.localAABB;
}
