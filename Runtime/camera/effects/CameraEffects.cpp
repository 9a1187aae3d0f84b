/*
 * Draws halos, flares and the GUI layer for one camera by passing its view matrix, culling mask
 * and pixel rectangle to the managers and components that do the drawing.
 */
#include "Runtime/camera/effects/CameraEffects.h"

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/FlareLayer.h"
#include "Runtime/camera/effects/FlareManager.h"
#include "Runtime/camera/effects/GUILayer.h"
#include "Runtime/camera/effects/HaloManager.h"
#include "Runtime/core/object/GameObject.h"

namespace
{
// A missing game object, a missing component and a disabled one all answer null, so callers need a
// single test.
template<class T>
T* EnabledComponent(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    T* component = go != nullptr ? go->QueryComponent<T>() : nullptr;
    return component != nullptr && component->GetEnabled() ? component : nullptr;
}
} // namespace

void RenderHalosAndFlares(Camera& camera, const CameraCullingData& culling)
{
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    if (HaloManager* halos = GetHaloManager())
        halos->RenderHalos(culling, view, camera.GetCullingMask());
    if (EnabledComponent<FlareLayer>(camera) != nullptr)
        GetFlareManager().RenderFlares(camera, view);
}

void RenderCameraGUILayer(Camera& camera)
{
    if (GUILayer* layer = EnabledComponent<GUILayer>(camera))
        layer->RenderGUILayer(camera.GetCullingMask(), camera.GetPixelRect());
}
