#include "Runtime/camera/renderloop/CommandBufferEvents.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
template<class T>
T* As(void* object)
{
    Object* o = static_cast<Object*>(object);
    return o != nullptr && o->IsDerivedFrom(TypeOf<T>()) ? static_cast<T*>(o) : nullptr;
}

void* ResolveCommandObject(InstanceID id)
{
    return ResolvePPtrInstanceID(id);
}

void* CurrentCamera()
{
    return GetCameraRegistry().GetCurrentCamera();
}

void* CameraTarget(void* camera, int kind)
{
    Camera* c = As<Camera>(camera);
    return c != nullptr ? c->GetTargetForBuiltinKind(kind) : nullptr;
}

// With the material the command named, its pass (all for -1); without one
// the built-in copy.
void CommandBlit(void* source, void* destination, void* materialData, void*, int pass, uint32_t flags, const char* materialName)
{
    Texture* from = As<Texture>(source);
    RenderTexture* to = As<RenderTexture>(destination);
    if (materialData == nullptr)
    {
        BlitCopy(from, to);
        return;
    }
    const InstanceID id = static_cast<SharedMaterialData*>(materialData)->materialInstanceID;
    if (Material* material = As<Material>(FindObjectByInstanceID(id)))
        BlitWithMaterial(from, to, *material, pass, flags & (kBlitSetRenderTarget | kBlitSetMainTexture), materialName);
}

// The nodes of one event's draws: the render nodes renderers fill into the
// camera's queue, and the batch nodes the command buffers draw from, each
// pointing at its render node by index (in staticBatchRoot).
struct CommandBufferNodes
{
    RenderNodeQueue* queue;
    std::vector<BatchRenderNode> nodes;
};
// The queue of the event that is executing; main thread only.
const RenderNodeQueue* s_DrawingQueue = nullptr;

void DrawRendererNode(const BatchRenderNode* nodes, uint32_t index, uint32_t channels, uint32_t subMesh)
{
    if (s_DrawingQueue == nullptr)
        return;
    const uint32_t at = nodes[index].staticBatchRoot;
    const RenderNode& node = s_DrawingQueue->GetNodes()[at];
    if (node.drawCallback != nullptr)
        node.drawCallback(s_DrawingQueue->GetNodes(), at, channels, int32_t(subMesh));
}

// The batch node drawing through a render node of the camera's queue.
void PointAtRenderNode(CommandBufferNodes& target, int32_t index, uint32_t at)
{
    const RenderNode& node = target.queue->GetNode(at);
    if (target.nodes.size() <= size_t(index))
        target.nodes.resize(size_t(index) + 1);
    BatchRenderNode& batch = target.nodes[size_t(index)];
    batch.worldMatrix = node.worldMatrix;
    batch.transformFlags = uint8_t(node.transformType);
    batch.firstSubMesh = node.data.staticBatchInfo.firstSubMesh;
    // Outside a static batch every sub-mesh of the mesh may be asked for;
    // the mesh refuses those it does not have.
    batch.subMeshCount = node.data.staticBatchInfo.IsPartOfStaticBatch() ? node.data.staticBatchInfo.subMeshCount : 0xFFFFu;
    batch.drawCallback = &DrawRendererNode;
    batch.staticBatchRoot = at;
}

// A DrawRenderer's node: the renderer fills one in the camera's queue; a
// DrawMesh's: the mesh module makes one for the mesh and the command's
// matrix; an instanced mesh draw's: one for the mesh, each instance bringing
// its own matrix.
int32_t FillRenderNode(int32_t type, void* record, void* queue, int32_t index)
{
    CommandBufferNodes& target = *static_cast<CommandBufferNodes*>(queue);
    if (index < 0)
        return -1;
    const uint32_t at = target.queue->GetNodeCount();
    if (type == kRenderCommandDrawMesh)
    {
        const RenderCommandDrawMesh& draw = *static_cast<RenderCommandDrawMesh*>(record);
        Mesh* mesh = As<Mesh>(ResolvePPtrInstanceID(draw.mesh));
        if (mesh == nullptr || AddMeshRenderNode(*target.queue, *mesh, draw.matrix) < 0)
            return -1;
        PointAtRenderNode(target, index, at);
        return index;
    }
    if (type == kRenderCommandDrawMeshInstancedBatch)
    {
        const RenderCommandDrawMeshInstanced& draw = *static_cast<RenderCommandDrawMeshInstanced*>(record);
        Mesh* mesh = As<Mesh>(ResolvePPtrInstanceID(draw.mesh));
        Matrix4x4f identity;
        identity.SetIdentity();
        if (mesh == nullptr || AddMeshRenderNode(*target.queue, *mesh, identity) < 0)
            return -1;
        PointAtRenderNode(target, index, at);
        return index;
    }
    if (type != kRenderCommandDrawRenderer)
        return -1;
    Renderer* renderer = As<Renderer>(ResolvePPtrInstanceID(static_cast<RenderCommandDrawRenderer*>(record)->renderer));
    if (renderer == nullptr)
        return -1;
    const VisibleRenderer visible[] = {{renderer}};
    if (PrepareRenderNodes(*target.queue, visible, 1, 0) != 1)
        return -1;
    PointAtRenderNode(target, index, at);
    return index;
}

InitCleanupRegistration s_CameraCommandBufferServices([](void*) { InstallCameraCommandBufferServices(); }, nullptr, 1);
} // namespace

void InstallCameraCommandBufferServices()
{
    CommandBufferServices services = GetCommandBufferServices();
    services.resolveObject = &ResolveCommandObject;
    services.currentCamera = &CurrentCamera;
    services.cameraTarget = &CameraTarget;
    services.blit = &CommandBlit;
    services.fillRenderNode = &FillRenderNode;
    SetCommandBufferServices(services);
}

void ExecuteCommandBufferEvent(RenderEventCommandBuffers* buffers, int event, RenderNodeQueue& queue)
{
    if (buffers == nullptr || event < 0 || event >= buffers->GetEventCount() || buffers->Get(event).empty() || !IsGfxDeviceCreated())
        return;
    CommandBufferNodes nodes{&queue, {}};
    int32_t nodeCount = 0;
    buffers->Prepare(event, &nodes, nodeCount);
    nodes.nodes.resize(size_t(std::max(nodeCount, 0)));
    int32_t commandBufferFlag = 0;
    const RenderNodeQueue* outer = s_DrawingQueue;
    s_DrawingQueue = &queue;
    buffers->Execute(event, GetGfxDevice(), GetGlobalShaderState(), &commandBufferFlag, nodes.nodes.data());
    s_DrawingQueue = outer;
}

void ExecuteCommandBufferEvent(RenderEventCommandBuffers* buffers, int event)
{
    if (buffers == nullptr || event < 0 || event >= buffers->GetEventCount() || buffers->Get(event).empty())
        return;
    RenderNodeQueue empty(kMemTempJobAlloc);
    ExecuteCommandBufferEvent(buffers, event, empty);
}

void ExecuteCommandBufferEvent(RenderLoopContext& context, int event)
{
    if (context.commandBufferNodeQueue != nullptr)
        ExecuteCommandBufferEvent(context.commandBuffers, event, *context.commandBufferNodeQueue);
    else
        ExecuteCommandBufferEvent(context.commandBuffers, event);
}
