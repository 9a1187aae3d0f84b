/*
 * Forwards camera settings, space conversions, rendering and picking to the engine, and passes the
 * engine's three rendering events on to script callbacks. Plain values and object references cross
 * as they are, while colours, vectors, matrices and rays go through local copies that the call
 * reads or fills. The callback slots are static and shared by all cameras, so a handler learns
 * from its argument which camera is meant. GUILayer's hit test takes the same route, but checks
 * the class of what comes back before casting it.
 */
#include "Libraries/NorvaEngine/Camera.h"

#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/MouseEventCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
// One multicast slot for each event, for all cameras together; null means nobody listens.
CameraCallback* Camera::onPreCull = nullptr;
CameraCallback* Camera::onPreRender = nullptr;
CameraCallback* Camera::onPostRender = nullptr;

namespace
{
// Shared by the three events, so the test for an empty slot stands in one place. The camera is
// passed on as it came.
void Fire(CameraCallback* slot, Camera* camera)
{
    if (slot != nullptr)
        slot->Invoke(camera);
}
} // namespace

// Static, like the slot it reads, so the camera has to arrive as a parameter. The other two events
// work the same way with their own slots.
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

float Camera::get_fieldOfView()
{
    return NORVA_CHECKED_CALL(Camera, get_fieldOfView)(this);
}

// The angle is forwarded without clamping.
void Camera::set_fieldOfView(float degrees)
{
    NORVA_CHECKED_CALL(Camera, set_fieldOfView)(this, degrees);
}

float Camera::get_nearClipPlane()
{
    return NORVA_CHECKED_CALL(Camera, get_nearClipPlane)(this);
}

float Camera::get_farClipPlane()
{
    return NORVA_CHECKED_CALL(Camera, get_farClipPlane)(this);
}

float Camera::get_orthographicSize()
{
    return NORVA_CHECKED_CALL(Camera, get_orthographicSize)(this);
}

void Camera::set_orthographicSize(float size)
{
    NORVA_CHECKED_CALL(Camera, set_orthographicSize)(this, size);
}

bool Camera::get_hdr()
{
    return NORVA_CHECKED_CALL(Camera, get_hdr)(this);
}

bool Camera::get_orthographic()
{
    return NORVA_CHECKED_CALL(Camera, get_orthographic)(this);
}

float Camera::get_depth()
{
    return NORVA_CHECKED_CALL(Camera, get_depth)(this);
}

float Camera::get_aspect()
{
    return NORVA_CHECKED_CALL(Camera, get_aspect)(this);
}

int32_t Camera::get_cullingMask()
{
    return NORVA_CHECKED_CALL(Camera, get_cullingMask)(this);
}

// The mask is a signed integer, so one with every bit set reads as -1.
void Camera::set_cullingMask(int32_t mask)
{
    NORVA_CHECKED_CALL(Camera, set_cullingMask)(this, mask);
}

int32_t Camera::get_eventMask()
{
    return NORVA_CHECKED_CALL(Camera, get_eventMask)(this);
}

int32_t Camera::get_clearFlags()
{
    return NORVA_CHECKED_CALL(Camera, get_clearFlags)(this);
}

void Camera::set_clearFlags(int32_t flags)
{
    NORVA_CHECKED_CALL(Camera, set_clearFlags)(this, flags);
}

// A structure comes back through a reference: the engine fills a local that was initialised first,
// and the local is returned by value.
Color Camera::get_backgroundColor()
{
    Color color{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_get_backgroundColor)(this, color);
    return color;
}

// The call works on a local copy, so the engine never gets a reference to the caller's own colour.
void Camera::set_backgroundColor(const Color& color)
{
    const Color copy = color;
    NORVA_CHECKED_CALL(Camera, INTERNAL_set_backgroundColor)(this, copy);
}

// The call answers a plain object; the cast is unchecked and keeps a null as null.
RenderTexture* Camera::get_targetTexture()
{
    return static_cast<RenderTexture*>(NORVA_CHECKED_CALL(Camera, get_targetTexture)(this));
}

void Camera::set_targetTexture(RenderTexture* texture)
{
    NORVA_CHECKED_CALL(Camera, set_targetTexture)(this, texture);
}

// The matrix is filled in place by the engine and then returned by value, as the projection matrix
// is.
Matrix4x4 Camera::get_worldToCameraMatrix()
{
    Matrix4x4 matrix{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_get_worldToCameraMatrix)(this, matrix);
    return matrix;
}

Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 matrix{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_get_projectionMatrix)(this, matrix);
    return matrix;
}

// Input and result are separate locals, so the engine can write the result while it still reads
// the input. The other three conversions keep the same pattern and differ only in the internal
// call they use.
Vector3 Camera::WorldToScreenPoint(const Vector3& position)
{
    const Vector3 copy = position;
    Vector3 result{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_WorldToScreenPoint)(this, copy, result);
    return result;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& position)
{
    const Vector3 copy = position;
    Vector3 result{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_WorldToViewportPoint)(this, copy, result);
    return result;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& position)
{
    const Vector3 copy = position;
    Vector3 result{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_ScreenToWorldPoint)(this, copy, result);
    return result;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& position)
{
    const Vector3 copy = position;
    Vector3 result{};
    NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_ScreenToViewportPoint)(this, copy, result);
    return result;
}

// Belongs to no single camera, so the call takes no instance. A null answer is passed on as null.
Camera* Camera::get_main()
{
    return static_cast<Camera*>(NORVA_CHECKED_CALL(Camera, get_main)());
}

// The camera being changed comes first in the call and the one copied from second.
void Camera::CopyFrom(Camera* other)
{
    NORVA_CHECKED_CALL(Camera, CopyFrom)(this, other);
}

// reinterpret_cast leaves the address as it is, so this holds only while the trx::Object part lies
// at the very start of Shader.
void Camera::RenderWithShader(Shader* shader, trx::String* replacementTag)
{
    NORVA_CHECKED_CALL(Camera, RenderWithShader)(this, reinterpret_cast<trx::Object*>(shader), replacementTag);
}

// The internal call has a different name from the method; its bool is returned untouched.
bool Camera::RenderToCubemap(RenderTexture* cubemap, int32_t faceMask)
{
    return NORVA_CHECKED_CALL(Camera, Internal_RenderToCubeRT)(this, cubemap, faceMask);
}

void Camera::set_transparencySortMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Camera, set_transparencySortMode)(this, mode);
}

int32_t Camera::get_depthTextureMode()
{
    return NORVA_CHECKED_CALL(Camera, get_depthTextureMode)(this);
}

void Camera::set_depthTextureMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Camera, set_depthTextureMode)(this, mode);
}

int32_t Camera::get_allCamerasCount()
{
    return NORVA_CHECKED_CALL(Camera, get_allCamerasCount)();
}

// Builds a new array at every call, sized by the count and then filled by the engine: three
// cameras give three slots. The count has to be read first because an array's length is fixed once
// it is made. The number GetAllCameras returns is not used here.
trx::Array<Camera*>* Camera::get_allCameras()
{
    auto* cameras = trx::Array<Camera*>::New(get_allCamerasCount());
    GetAllCameras(cameras);
    return cameras;
}

// Fills an array the caller owns, so it can be used again between calls without a new allocation;
// the engine's number is returned as it is.
int32_t Camera::GetAllCameras(trx::Array<Camera*>* cameras)
{
    return NORVA_CHECKED_CALL(Camera, GetAllCameras)(cameras);
}

// The ray is copied because the parameter is const and the call gets a local it may change.
// Distance and layer mask go through unchecked, and a null answer stays null.
GameObject* Camera::RaycastTry(const Ray& ray, float distance, int32_t layerMask)
{
    Ray copy = ray;
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_RaycastTry)(this, copy, distance, layerMask));
}

// The same steps as RaycastTry, through an internal call of its own.
GameObject* Camera::RaycastTry2D(const Ray& ray, float distance, int32_t layerMask)
{
    Ray copy = ray;
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_RaycastTry2D)(this, copy, distance, layerMask));
}

// Finds the GUI element at a screen position. The engine answers a plain object, so its class is
// tested before it is treated as an element.
GUIElement* GUILayer::HitTest(const Vector3& screenPosition)
{
    Vector3 copy = screenPosition;
    trx::Object* found = NORVA_CHECKED_CALL(GUILayer, INTERNAL_CALL_HitTest)(this, copy);
    // Only an element class's face is one; anything else answers no element.
    if (found == nullptr || !trx::IsSubclassOf(found->GetClass(), trx::ClassOf<GUIElement>()))
        return nullptr;
    // The class test above is what makes this unchecked cast valid.
    return static_cast<GUIElement*>(found);
}

// Registers the camera, the GUI classes and the callback type. For Camera the list holds the three
// static slots and the private methods that fire them.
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
    trx::RegisterClass<GUIElement>(image, "NorvaEngine", "GUIElement").Parent<Behaviour>();
    trx::RegisterClass<GUILayer>(image, "NorvaEngine", "GUILayer").Parent<Behaviour>().Method("HitTest", &GUILayer::HitTest);
    // In C++ this class stands beside Camera, but scripts see it nested inside, which is why its
    // namespace is empty.
    trx::RegisterClass<CameraCallback>(image, "", "CameraCallback")
        .NestedIn<Camera>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &CameraCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
