// NorvaEngine.Transform: position, rotation and scale in world and local
// space, the parent and the ordered children. Every value crosses into the
// engine by reference through a local copy.
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/TransformCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
namespace
{
// Walks a Transform's children; the index is -1 before the first step.
class TransformEnumerator : public trx::Object
{
public:
    Transform* m_Outer = nullptr;
    int32_t m_CurrentIndex = -1;

    trx::Object* get_Current() { return m_Outer->GetChild(m_CurrentIndex); }
    bool MoveNext()
    {
        const int32_t count = m_Outer->get_childCount();
        return ++m_CurrentIndex < count;
    }
    void Reset() { m_CurrentIndex = -1; }
};

} // namespace

#define NORVA_TRANSFORM_VALUE(Type, Name)                                                                                       \
    Type Transform::get_##Name()                                                                                                \
    {                                                                                                                           \
        Type value;                                                                                                             \
        NORVA_CHECKED_CALL(Transform, INTERNAL_get_##Name)(this, value); \
        return value;                                                                                                           \
    }                                                                                                                           \
    void Transform::set_##Name(Type value)                                                                                      \
    {                                                                                                                           \
        NORVA_CHECKED_CALL(Transform, INTERNAL_set_##Name)(this, value); \
    }

NORVA_TRANSFORM_VALUE(Vector3, position)
NORVA_TRANSFORM_VALUE(Vector3, localPosition)
NORVA_TRANSFORM_VALUE(Quaternion, rotation)
NORVA_TRANSFORM_VALUE(Quaternion, localRotation)
NORVA_TRANSFORM_VALUE(Vector3, localScale)
#undef NORVA_TRANSFORM_VALUE

Vector3 Transform::get_eulerDegrees()
{
    return get_rotation().get_eulerDegrees();
}
void Transform::set_eulerDegrees(Vector3 value)
{
    set_rotation(Quaternion::Euler(value));
}
void Transform::set_localEulerDegrees(Vector3 value)
{
    set_localRotation(Quaternion::Euler(value));
}
Vector3 Transform::get_right()
{
    return get_rotation() * Vector3::right();
}
Vector3 Transform::get_up()
{
    return get_rotation() * Vector3::up();
}
Vector3 Transform::get_forward()
{
    return get_rotation() * Vector3::forward();
}

Transform* Transform::get_parent()
{
    return static_cast<Transform*>(NORVA_CHECKED_CALL(Transform, get_parentInternal)(this));
}
// The parent property keeps the world pose, which rescales UI elements
// that move between canvases of different scale.
constexpr const char* kRectTransformParentWarning =
    "The parent of a RectTransform is being set through the parent property, which keeps its world position, rotation and scale. "
    "Use SetParent with worldPositionStays false to keep its local layout values instead.";

void Transform::set_parent(Transform* parent)
{
    if (trx::IsSubclassOf(GetClass(), trx::ClassOf<RectTransform>()))
        Debug::LogWarningWithContext(trx::String::FromUtf8(kRectTransformParentWarning), this);
    NORVA_CHECKED_CALL(Transform, set_parentInternal)(this, parent);
}
void Transform::SetParent(Transform* parent)
{
    SetParentKeeping(parent, true);
}
void Transform::SetParentKeeping(Transform* parent, bool worldPositionStays)
{
    NORVA_CHECKED_CALL(Transform, SetParent)(this, parent, worldPositionStays);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value;
    NORVA_CHECKED_CALL(Transform, INTERNAL_get_worldToLocalMatrix)(this, value);
    return value;
}
Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value;
    NORVA_CHECKED_CALL(Transform, INTERNAL_get_localToWorldMatrix)(this, value);
    return value;
}

Vector3 Transform::TransformDirection(Vector3 direction)
{
    Vector3 result;
    NORVA_CHECKED_CALL(Transform, INTERNAL_CALL_TransformDirection)(this, direction, result);
    return result;
}
Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 result;
    NORVA_CHECKED_CALL(Transform, INTERNAL_CALL_TransformPoint)(this, position, result);
    return result;
}
Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 result;
    NORVA_CHECKED_CALL(Transform, INTERNAL_CALL_InverseTransformPoint)(this, position, result);
    return result;
}

void Transform::Translate(Vector3 translation, int32_t relativeTo)
{
    if (relativeTo == kSpaceSelf)
        set_position(get_position() + TransformDirection(translation));
    else
        set_position(get_position() + translation);
}
void Transform::Rotate(Vector3 eulerAngles, int32_t relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulerAngles);
    if (relativeTo == kSpaceSelf)
    {
        set_localRotation(get_localRotation() * q);
        return;
    }
    const Quaternion r = get_rotation();
    set_rotation(r * (Quaternion::Inverse(r) * q * r));
}

int32_t Transform::get_childCount()
{
    return NORVA_CHECKED_CALL(Transform, get_childCount)(this);
}
Transform* Transform::GetChild(int32_t index)
{
    return static_cast<Transform*>(NORVA_CHECKED_CALL(Transform, GetChild)(this, index));
}
void Transform::SetAsFirstSibling()
{
    NORVA_CHECKED_CALL(Transform, SetAsFirstSibling)(this);
}
void Transform::SetAsLastSibling()
{
    NORVA_CHECKED_CALL(Transform, SetAsLastSibling)(this);
}
bool Transform::IsChildOf(Transform* parent)
{
    return NORVA_CHECKED_CALL(Transform, IsChildOf)(this, parent);
}
trx::Object* Transform::GetEnumerator()
{
    TransformEnumerator* enumerator = trx::New<TransformEnumerator>();
    enumerator->m_Outer = this;
    return enumerator;
}

void RegisterTransformApi()
{
    trx::ClassBuilder<Transform>(trx::ClassOf<Transform>())
        .Method("get_position", &Transform::get_position)
        .Method("set_position", &Transform::set_position)
        .Method("get_localPosition", &Transform::get_localPosition)
        .Method("set_localPosition", &Transform::set_localPosition)
        .Method("get_rotation", &Transform::get_rotation)
        .Method("set_rotation", &Transform::set_rotation)
        .Method("get_localRotation", &Transform::get_localRotation)
        .Method("set_localRotation", &Transform::set_localRotation)
        .Method("get_localScale", &Transform::get_localScale)
        .Method("set_localScale", &Transform::set_localScale)
        .Method("get_parent", &Transform::get_parent)
        .Method("set_parent", &Transform::set_parent)
        .Method("SetParent", &Transform::SetParent)
        .Method("SetParent", &Transform::SetParentKeeping)
        .Method("get_eulerDegrees", &Transform::get_eulerDegrees)
        .Method("set_eulerDegrees", &Transform::set_eulerDegrees)
        .Method("set_localEulerDegrees", &Transform::set_localEulerDegrees)
        .Method("get_right", &Transform::get_right)
        .Method("get_up", &Transform::get_up)
        .Method("get_forward", &Transform::get_forward)
        .Method("get_worldToLocalMatrix", &Transform::get_worldToLocalMatrix)
        .Method("get_localToWorldMatrix", &Transform::get_localToWorldMatrix)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("Translate", &Transform::Translate)
        .Method("Rotate", &Transform::Rotate)
        .Method("get_childCount", &Transform::get_childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("GetEnumerator", &Transform::GetEnumerator);
    trx::RegisterClass<TransformEnumerator>(kNorvaEngineImageName, "", "Enumerator")
        .NestedIn<Transform>()
        .Field("outer", &TransformEnumerator::m_Outer, trx::kFieldPrivate)
        .Field("currentIndex", &TransformEnumerator::m_CurrentIndex, trx::kFieldPrivate)
        .Method("get_Current", &TransformEnumerator::get_Current)
        .Method("MoveNext", &TransformEnumerator::MoveNext)
        .Method("Reset", &TransformEnumerator::Reset);
}
} // namespace NorvaEngine
