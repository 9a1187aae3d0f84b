#include "Libraries/NorvaEngine/Camera.h"

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/MouseEventCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
CameraCallback* Camera::onPreCull = nullptr;
CameraCallback* Camera::onPreRender = nullptr;
CameraCallback* Camera::onPostRender = nullptr;

namespace
{
void Fire(CameraCallback* slot, Camera* camera)
{
    if (slot != nullptr)
        slot->Invoke(camera);
}
} // namespace

void Camera::FireOnPreCull(Camera* camera)
{
    Fire(onPreCull, camera);
}

void Camera::FireOnPreRender(Camera* camera)
{
    Fire(onPreRender, camera);
}

void Camera::FireOnPostRender(Camera* camera)
{
    Fire(onPostRender, camera);
}

int32_t Camera::get_allCamerasCount()
{
    return NORVA_CHECKED_CALL(Camera, get_allCamerasCount)();
}

trx::Array<Camera*>* Camera::get_allCameras()
{
    auto* cameras = trx::Array<Camera*>::New(get_allCamerasCount());
    GetAllCameras(cameras);
    return cameras;
}

int32_t Camera::GetAllCameras(trx::Array<Camera*>* cameras)
{
    return NORVA_CHECKED_CALL(Camera, GetAllCameras)(cameras);
}

GameObject* Camera::RaycastTry(const Ray& ray, float distance, int32_t layerMask)
{
    Ray copy = ray;
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_RaycastTry)(this, copy, distance, layerMask));
}

GameObject* Camera::RaycastTry2D(const Ray& ray, float distance, int32_t layerMask)
{
    Ray copy = ray;
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_RaycastTry2D)(this, copy, distance, layerMask));
}

void RegisterCameraApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<Camera>(image, "NorvaEngine", "Camera")
        .Parent<Behaviour>()
        .StaticField("onPreCull", &Camera::onPreCull)
        .StaticField("onPreRender", &Camera::onPreRender)
        .StaticField("onPostRender", &Camera::onPostRender)
        .Method("FireOnPreCull", &Camera::FireOnPreCull, trx::kMethodPrivate)
        .Method("FireOnPreRender", &Camera::FireOnPreRender, trx::kMethodPrivate)
        .Method("FireOnPostRender", &Camera::FireOnPostRender, trx::kMethodPrivate);
    trx::RegisterClass<CameraCallback>(image, "", "CameraCallback")
        .NestedIn<Camera>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &CameraCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
