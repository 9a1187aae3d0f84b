// Native bodies of NorvaEngine.Transform. Values cross by reference in the
// engine's layouts; a missing Transform raises before anything changes.
#include "Libraries/NorvaEngine/TransformCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/transform/Transform.h"

namespace
{
// The forgiving counterpart of NativeObjectOrThrow, used for the new parent: a wrapper with no
// native object, or with one that is not a Transform, gives null instead of raising.
Transform* TransformOrNull(ScriptingObjectPtr wrapper)
{
    Object* object = GetNativeObject(wrapper);
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}
} // namespace

void Transform_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetPosition();
}
// In the setters value is the input, although it crosses by the same non-const reference that the
// getters write their answer to.
void Transform_CUSTOM_INTERNAL_set_position(ScriptingObjectPtr self, Vector3f& value)
{
    NativeObjectOrThrow<Transform>(self).SetPosition(value);
}
// Position and rotation each have two pairs of calls, one for world space and one relative to the
// parent; mixing them up compiles without complaint, since both use the same value types.
void Transform_CUSTOM_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetLocalPosition();
}
void Transform_CUSTOM_INTERNAL_set_localPosition(ScriptingObjectPtr self, Vector3f& value)
{
    NativeObjectOrThrow<Transform>(self).SetLocalPosition(value);
}
void Transform_CUSTOM_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetRotation();
}
void Transform_CUSTOM_INTERNAL_set_rotation(ScriptingObjectPtr self, Quaternionf& value)
{
    NativeObjectOrThrow<Transform>(self).SetRotation(value);
}
void Transform_CUSTOM_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetLocalRotation();
}
void Transform_CUSTOM_INTERNAL_set_localRotation(ScriptingObjectPtr self, Quaternionf& value)
{
    NativeObjectOrThrow<Transform>(self).SetLocalRotation(value);
}
// Scale crosses only in its local form; these bindings offer no world-space pair for it.
void Transform_CUSTOM_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetLocalScale();
}
void Transform_CUSTOM_INTERNAL_set_localScale(ScriptingObjectPtr self, Vector3f& value)
{
    NativeObjectOrThrow<Transform>(self).SetLocalScale(value);
}

ScriptingObjectPtr Transform_CUSTOM_get_parentInternal(ScriptingObjectPtr self)
{
    return GetManagedWrapper(NativeObjectOrThrow<Transform>(self).GetParent());
}
void Transform_CUSTOM_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Assigning the parent property has no flag to pass, so it uses the world-position mode and
    // acts exactly like SetParent called with worldPositionStays true. A parent that is missing or
    // destroyed is passed on as null and does not raise.
    NativeObjectOrThrow<Transform>(self).SetParent(TransformOrNull(parent), Transform::kWorldPositionStays);
}
void Transform_CUSTOM_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    // The script's flag is turned into one of the transform's two modes here; self is resolved
    // strictly and the parent leniently, as in the property setter.
    NativeObjectOrThrow<Transform>(self).SetParent(TransformOrNull(parent), worldPositionStays ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetWorldToLocalMatrix();
}
void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f& value)
{
    value = NativeObjectOrThrow<Transform>(self).GetLocalToWorldMatrix();
}
// The three conversion calls take the input and the answer as separate parameters, so the answer
// is not assigned over the script's input as it would be with a single value parameter.
void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, Vector3f& direction, Vector3f& result)
{
    result = NativeObjectOrThrow<Transform>(self).TransformDirection(direction);
}
void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, Vector3f& position, Vector3f& result)
{
    result = NativeObjectOrThrow<Transform>(self).TransformPoint(position);
}
void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, Vector3f& position, Vector3f& result)
{
    result = NativeObjectOrThrow<Transform>(self).InverseTransformPoint(position);
}

int32_t Transform_CUSTOM_get_childCount(ScriptingObjectPtr self)
{
    // The native count is a size_t and is narrowed to the int that scripts use.
    return static_cast<int32_t>(NativeObjectOrThrow<Transform>(self).GetChildrenCount());
}
ScriptingObjectPtr Transform_CUSTOM_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = NativeObjectOrThrow<Transform>(self);
    // Valid indices run from 0 to the count less one: with 3 children, 2 passes and 3 raises, and
    // a transform without children raises for each index. GetChild answers a reference, which
    // cannot stand for a missing child, so the check has to come first.
    if (index < 0 || static_cast<size_t>(index) >= transform.GetChildrenCount())
        RaiseNorvaException("Transform child out of bounds");
    return GetManagedWrapper(&transform.GetChild(static_cast<size_t>(index)));
}
void Transform_CUSTOM_SetAsFirstSibling(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<Transform>(self).SetAsFirstSibling();
}
void Transform_CUSTOM_SetAsLastSibling(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<Transform>(self).SetAsLastSibling();
}
bool Transform_CUSTOM_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Self is resolved first, so when both are missing the exception is raised for self.
    Transform& transform = NativeObjectOrThrow<Transform>(self);
    // Here a missing parent raises, unlike in SetParent, where it stands for no parent.
    return transform.IsChildOf(NativeObjectOrThrow<Transform>(parent));
}

InternalCallBindingTable GetTransformBindings()
{
    // The array is static because the returned table only points to it. Its length is computed
    // from the array, so a call added to the list is counted without a change here.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_TRANSFORM_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
