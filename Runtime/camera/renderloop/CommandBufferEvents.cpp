#include "Runtime/camera/renderloop/CommandBufferEvents.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/InitCleanup.h"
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
void CommandBlit(void* source, void* destination, void* materialData, void*, int pass, uint32_t flags)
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
        BlitWithMaterial(from, to, *material, pass, flags & (kBlitSetRenderTarget | kBlitSetMainTexture));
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
    SetCommandBufferServices(services);
}

void ExecuteCommandBufferEvent(RenderEventCommandBuffers* buffers, int event, RenderNodeQueue& queue)
{
    if (buffers == nullptr || event < 0 || event >= buffers->GetEventCount() || buffers->Get(event).empty() || !IsGfxDeviceCreated())
        return;
    int32_t queueSize = int32_t(queue.GetNodeCount());
    buffers->Prepare(event, &queue, queueSize);
    int32_t commandBufferFlag = 0;
    buffers->Execute(event, GetGfxDevice(), GetGlobalShaderState(), &commandBufferFlag);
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
