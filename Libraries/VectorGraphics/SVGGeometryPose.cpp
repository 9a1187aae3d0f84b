/*
 * Turns and moves game objects so that chosen axes and a chosen point of theirs line up with given
 * ones, and measures how far the pointer is from a segment or a circle on the screen. The pose
 * methods write straight to the transform, while the distance methods only read the main camera
 * and the mouse. A missing object or camera raises a null reference exception in the helpers.
 */
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/VectorGraphics/SVGGeometry.h"
#include "Platform/Trevix/Exception.h"

namespace VectorGraphics
{
using NorvaEngine::Quaternion;
using NorvaEngine::Vector3;

namespace
{
// Transform.Translate's space: the world, not the transform's own axes.
constexpr int32_t kWorldSpace = 0;

NorvaEngine::Transform* TransformOf(NorvaEngine::GameObject* gameObject)
{
    if (!NorvaEngine::Object::op_Implicit(gameObject))
        trx::RaiseNullReferenceException();
    return gameObject->get_transform();
}

NorvaEngine::Camera* MainCamera()
{
    NorvaEngine::Camera* camera = NorvaEngine::Camera::get_main();
    if (!NorvaEngine::Object::op_Implicit(camera))
        trx::RaiseNullReferenceException();
    return camera;
}

float Length(Vector3 v)
{
    return v.get_magnitude();
}
} // namespace

void SVGGeometry::AlignRotation(NorvaEngine::GameObject* gameObject, Vector3 alignForward, Vector3 alignUp, Vector3 ownForward, Vector3 ownUp)
{
    NorvaEngine::Transform* transform = TransformOf(gameObject);
    // Read the product from the right: the inverse takes the object's own forward and up back to
    // the reference axes, and the left factor takes those to the target pair. The old rotation
    // plays no part, so repeating the call changes nothing.
    transform->set_rotation(Quaternion::LookRotation(alignForward, alignUp) * Quaternion::Inverse(Quaternion::LookRotation(ownForward, ownUp)));
}

void SVGGeometry::AlignPose(NorvaEngine::GameObject* gameObject, Vector3 alignForward, Vector3 alignUp, Vector3 alignPosition, Vector3 ownForward,
                            Vector3 ownUp, Vector3 ownPoint)
{
    // The rotation comes first because TransformPoint depends on it. If ownPoint then lies at (1,
    // 0, 0) and the target is (5, 0, 0), the object moves by (4, 0, 0).
    AlignRotation(gameObject, alignForward, alignUp, ownForward, ownUp);
    NorvaEngine::Transform* transform = gameObject->get_transform();
    const Vector3 point = transform->TransformPoint(ownPoint);
    transform->Translate(alignPosition - point, kWorldSpace);
}

void SVGGeometry::SetPose(NorvaEngine::GameObject* gameObject, Vector3 position, Vector3 forward, Vector3 up)
{
    NorvaEngine::Transform* transform = TransformOf(gameObject);
    transform->set_position(position);
    transform->set_rotation(Quaternion::LookRotation(forward, up));
}

float SVGGeometry::ScreenDistanceToSegment(Vector3 a, Vector3 b)
{
    NorvaEngine::Camera* camera = MainCamera();
    const Vector3 sa = camera->WorldToScreenPoint(a), sb = camera->WorldToScreenPoint(b);
    Vector3 pointer = NorvaEngine::Input::get_mousePosition();
    pointer.z = 0.0f;
    Vector3 q = ProjectOnSegment(sa, sb, pointer);
    q.z = 0.0f;
    return Length(q - pointer);
}

float SVGGeometry::ScreenDistanceToCircle(Vector3 centre, float radius)
{
    Vector3 s = MainCamera()->WorldToScreenPoint(centre);
    s.z = 0.0f;
    Vector3 pointer = NorvaEngine::Input::get_mousePosition();
    pointer.z = 0.0f;
    // The radius is in screen units and the result is negative inside the circle: 30 away with
    // radius 10 gives 20, the centre itself gives -10.
    return Length(s - pointer) - radius;
}
} // namespace VectorGraphics
