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
class RenderTexture;
struct Color;
struct Matrix4x4;
struct Ray;
struct Vector3;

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

    float get_fieldOfView();
    void set_fieldOfView(float degrees);
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float size);
    bool get_orthographic();
    // Asked for and possible: the device renders HDR targets and the
    // camera's rendering path allows them.
    bool get_hdr();
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    void set_cullingMask(int32_t mask);
    int32_t get_eventMask();
    int32_t get_clearFlags();
    void set_clearFlags(int32_t flags);
    Color get_backgroundColor();
    void set_backgroundColor(const Color& color);
    RenderTexture* get_targetTexture();
    // Null (or a destroyed texture): the screen.
    void set_targetTexture(RenderTexture* texture);
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();
    Vector3 WorldToScreenPoint(const Vector3& position);
    Vector3 WorldToViewportPoint(const Vector3& position);
    Vector3 ScreenToWorldPoint(const Vector3& position);
    Vector3 ScreenToViewportPoint(const Vector3& position);
    // The first enabled camera of an active game object tagged "MainCamera".
    static Camera* get_main();
    // A null or destroyed camera is logged and changes nothing.
    void CopyFrom(Camera* other);
    // Renders at once, with the replacement shader (null: the objects' own)
    // on the objects whose tag matches.
    void RenderWithShader(class Shader* shader, trx::String* replacementTag);
    // Renders the surroundings into the faces of a cube render texture
    // (bit i of faceMask picks face i); false, logged, for a texture that is
    // not a cube.
    bool RenderToCubemap(RenderTexture* cubemap, int32_t faceMask);
    bool RenderToCubemap(RenderTexture* cubemap) { return RenderToCubemap(cubemap, 63); }
    void set_transparencySortMode(int32_t mode);
    int32_t get_depthTextureMode();
    void set_depthTextureMode(int32_t mode);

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

// A screen-space element that a camera's GUI layer draws.
class GUIElement : public Behaviour
{
};

// The camera component that draws the GUI elements; scripts (and the
// pointer's messages) ask it which element lies under a screen point.
class GUILayer : public Behaviour
{
public:
    // Only x and y of the position count; null when no element is there.
    GUIElement* HitTest(const Vector3& screenPosition);
};
} // namespace NorvaEngine
