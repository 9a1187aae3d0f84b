#pragma once
// NorvaEngine.Camera: the script view of the engine's cameras. Its static
// callback slots are fired by the engine around the cull and the render of
// every camera, with the camera being processed.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
template<class T>
class Array;
}

namespace NorvaEngine
{
class Camera;
class GameObject;
struct Ray;

// Camera.CameraCallback: takes the camera, returns nothing.
class CameraCallback : public trx::TypedDelegate<void(Camera*)>
{
};

class Camera : public Behaviour
{
public:
    // One delegate each (combined when several handlers are added); null
    // until a script sets one.
    static CameraCallback* onPreCull;
    static CameraCallback* onPreRender;
    static CameraCallback* onPostRender;

    // Called by the engine; each calls its slot when it is set.
    static void FireOnPreCull(Camera* camera);
    static void FireOnPreRender(Camera* camera);
    static void FireOnPostRender(Camera* camera);

    // On-screen cameras first, then those drawing into textures.
    static int32_t get_allCamerasCount();
    static trx::Array<Camera*>* get_allCameras();
    // Fills cameras (nulls after the last) and answers the count; an array
    // too short for every camera is refused.
    static int32_t GetAllCameras(trx::Array<Camera*>* cameras);
    // The game object the pointer's ray hits within distance (null for no
    // reach or no direction); the camera's own masks choose the layers.
    GameObject* RaycastTry(const Ray& ray, float distance, int32_t layerMask);
    GameObject* RaycastTry2D(const Ray& ray, float distance, int32_t layerMask);
};
} // namespace NorvaEngine
