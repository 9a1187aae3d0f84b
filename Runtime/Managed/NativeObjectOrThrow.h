#pragma once
// How a native body reaches the engine object behind a managed argument it
// cannot do without: a null reference, a wrapper whose engine object is gone,
// and a wrapper of an engine object of another class all raise into the
// calling script (NullReferenceException with an empty message for the first
// two, InvalidCastException naming both classes for the last), so no body
// ever works on a missing or mistyped object. Bodies that accept a missing
// object use GetNativeObject (ManagedWrappers.h) instead.
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/Object.h"

[[noreturn]] void RaiseWrongNativeObjectClass(const Object& object, const TypeRecord* expected);

template<class T>
T& NativeObjectOrThrow(ScriptingObjectPtr wrapper)
{
    Object* object = GetNativeObject(wrapper);
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(wrapper);
    if (!object->Is<T>())
        RaiseWrongNativeObjectClass(*object, TypeOf<T>());
    return static_cast<T&>(*object);
}
