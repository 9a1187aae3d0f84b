#pragma once
// NorvaEngine.Camera: the script view of the engine's cameras. Its static
// callback slots are fired by the engine around the cull and the render of
// every camera, with the camera being processed.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class Camera;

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
};
} // namespace NorvaEngine
