#pragma once
// Duplicating objects at run time: a game object with its whole hierarchy
// and components, a component's game object, or any other object. Copies get
// fresh IDs, the source's data, references within the copied set pointing at
// the copies, and "(Clone)" after the source's name.
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"

class Object;
class Transform;

Object* CloneObject(Object& source);
// keepWorldPose: the copy's root keeps the source root's world pose under
// the new parent.
Object* CloneObjectWithParent(Object& source, Transform* parent, bool keepWorldPose);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObjectWithParent(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation);

// Destroys the object after the delay; nothing when it is gone by then.
void DestroyObjectDelayed(Object* object, float delaySeconds);
