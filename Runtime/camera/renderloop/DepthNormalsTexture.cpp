/*
 * Draws a camera's scene with one replacement shader into a pooled texture and publishes the
 * result as a global shader texture. The shader lookup can give null while the render takes a
 * reference, so a caller tests the lookup first. Target, matrices and camera parameters are set
 * before the opening command-buffer event, and the scene is drawn between the two events.
 */
#include "Runtime/camera/renderloop/DepthNormalsTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/camera/CameraShaderParameters.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/ReplacementPass.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

Shader* GetDepthNormalsShader()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& kind = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    if (kind.m_Mode == 0)
        return nullptr;
    // The object is looked up by instance ID alone, so its type is checked before the static_cast;
    // an object of another type counts as no shader.
    Object* object = ResolvePPtrInstanceID(kind.m_Shader.instanceID);
    return object != nullptr && object->IsDerivedFrom(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr;
}

RenderTexture* RenderDepthNormalsTexture(const Camera& camera, const RenderLoopCameraState& state, const RenderNodeQueue& queue, Shader& shader,
                                         TemporaryRenderTexturePool& pool, GlobalShaderState& global)
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    const int depthBuffer = player != nullptr && player->uiUse16BitDepthBuffer ? 1 : 2;
    const Rectf rect = camera.GetPixelRect();
    // The size is truncated to whole pixels: a width of 1279.6 takes a 1279-pixel texture. No path
    // here gives the texture back to the pool.
    RenderTexture* texture = pool.GetTemporary(int(rect.width), int(rect.height), depthBuffer, 0, 0, 0, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormalsTexture");
    texture->SetFilterMode(0);
    // If the texture cannot become the target it is returned as it is, neither cleared nor
    // published.
    if (!RenderTexture::SetActive(texture))
        return texture;
    GfxDevice& device = GetGfxDevice();
    GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, nullptr);
    SetCameraMatrices(state);
    SetupCameraShaderParameters(camera);
    ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventBeforeDepthNormalsTexture);
    GlobalShaderState passState(global);
    RenderReplacementPassOverScene(queue, state.worldToCamera, shader, "RenderType", passState);
    // Published after the draw but before the closing event, whose command buffers can then sample
    // the finished texture. It goes into global, not into passState, which served the draw.
    global.GetProperties().SetTexture(CameraPropertyNames::kCameraDepthNormalsTexture, texture);
    global.GetProperties().SetTexture(CameraPropertyNames::kLastCameraDepthNormalsTexture, texture);
    ExecuteCommandBufferEvent(&camera.GetCommandBuffers(), kCameraEventAfterDepthNormalsTexture);
    return texture;
}
