#include "Libraries/NorvaEngine/Camera.h"

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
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
