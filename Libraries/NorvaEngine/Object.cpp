// NorvaEngine.Object: identity of engine objects in managed code, and the
// operations every engine object has (name, hide flags, destruction, cloning,
// searches by type, text form).
#include <cstring>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/ObjectCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
// -1 means the offset has not been asked for yet. GetInstanceID fetches it from the engine on
// first use and keeps it here for all objects.
int32_t Object::s_OffsetOfInstanceIDInCPlusPlusObject = -1;

namespace
{
// Instantiate refuses a null source in managed code already.
void CheckSource(Object* original)
{
    // This compares the bare pointer, unlike CompareObjects: a managed object whose native one is
    // gone is not null here and goes on to the engine's clone call.
    if (original == nullptr)
        trx::RaiseArgumentException("The Object you want to instantiate is null.");
}
} // namespace

// Equality as scripts see it: an object whose native part is gone equals null. With x such an
// object and y null the answer is true, though x is a real managed reference. Two non-null
// references are equal only if they are the same one, so two different objects that have both lost
// their native part are not equal to each other.
bool Object::CompareObjects(Object* x, Object* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return !y->HasNativeObject();
    if (y == nullptr)
        return !x->HasNativeObject();
    return x == y;
}

bool Object::Equals(trx::Object* other)
{
    // The class is tested before the cast below, which does no checking of its own. Null passes
    // through on purpose, so that CompareObjects can answer true when this object has no native
    // part.
    if (other != nullptr && !trx::HasParent(other->GetClass(), trx::ClassOf<Object>()))
        return false;
    return CompareObjects(this, static_cast<Object*>(other));
}

int32_t Object::GetHashCode()
{
    // Goes by the managed object's identity, not its instance ID. That agrees with Equals, which
    // compares non-null references by identity, and it does not depend on the native object.
    return trx::ManagedIdentityHash(this);
}

int32_t Object::GetInstanceID()
{
    // With no native object there is no memory to read, so the answer is 0.
    if (m_CachedPtr.m_value == 0)
        return 0;
    // The ID is read straight from the native object's memory, which saves an internal call each
    // time; only the offset has to be asked for, once.
    if (s_OffsetOfInstanceIDInCPlusPlusObject == -1)
        s_OffsetOfInstanceIDInCPlusPlusObject = NORVA_CHECKED_CALL(Object, GetOffsetOfInstanceIDInCPlusPlusObject)();
    int32_t id;
    // Copying the bytes avoids any demand on alignment or on the native type. With the object at
    // 0x1000 and an offset of 8, the four bytes from 0x1008 are the ID.
    std::memcpy(&id, reinterpret_cast<const char*>(m_CachedPtr.m_value) + s_OffsetOfInstanceIDInCPlusPlusObject, sizeof(id));
    return id;
}

trx::String* Object::get_name()
{
    return NORVA_CHECKED_CALL(Object, get_name)(this);
}

void Object::set_name(trx::String* name)
{
    NORVA_CHECKED_CALL(Object, set_name)(this, name);
}

int32_t Object::get_hideFlags()
{
    return NORVA_CHECKED_CALL(Object, get_hideFlags)(this);
}

void Object::set_hideFlags(int32_t flags)
{
    NORVA_CHECKED_CALL(Object, set_hideFlags)(this, flags);
}

trx::String* Object::ToString()
{
    return NORVA_CHECKED_CALL(Object, ToString)(this);
}

void Object::DestroyAfter(Object* target, float delay)
{
    // The delay is passed on untouched; any waiting is up to the engine.
    NORVA_CHECKED_CALL(Object, Destroy)(target, delay);
}

void Object::DestroyObjectAfter(Object* target, float delay)
{
    NORVA_CHECKED_CALL(Object, DestroyObject)(target, delay);
}

void Object::DestroyImmediateAllowingAssets(Object* target, bool allowDestroyingAssets)
{
    NORVA_CHECKED_CALL(Object, DestroyImmediate)(target, allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(Object* target)
{
    NORVA_CHECKED_CALL(Object, DontDestroyOnLoad)(target);
}

trx::ArrayBase* Object::FindObjectsOfType(trx::SystemType* type)
{
    return NORVA_CHECKED_CALL(Object, FindObjectsOfType)(type);
}

trx::ArrayBase* Object::FindSceneObjectsOfType(trx::SystemType* type)
{
    return NORVA_CHECKED_CALL(Object, FindSceneObjectsOfType)(type);
}

trx::ArrayBase* Object::FindObjectsOfTypeIncludingAssets(trx::SystemType* type)
{
    return NORVA_CHECKED_CALL(Object, FindObjectsOfTypeIncludingAssets)(type);
}

Object* Object::FindObjectOfType(trx::SystemType* type)
{
    // Runs the full search and takes its first element, so it costs as much as FindObjectsOfType.
    trx::ArrayBase* found = FindObjectsOfType(type);
    // A missing array and an empty one are different cases: the first raises a null reference
    // exception, the second means nothing was found and returns null.
    if (found == nullptr)
        trx::RaiseNullReferenceException();
    if (found->LongLength() == 0)
        return nullptr;
    // An array of the requested class: its elements are engine objects.
    return *static_cast<Object**>(found->ElementAddress(0, sizeof(Object*)));
}

bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return NORVA_CHECKED_CALL(Object, DoesObjectWithInstanceIDExist)(instanceID);
}

void Object::EnsureRunningOnMainThread()
{
    NORVA_CHECKED_CALL(Object, EnsureRunningOnMainThread)();
}

Object* Object::Instantiate(Object* original)
{
    CheckSource(original);
    // The engine returns a general object; the static_cast relies on a clone of an engine object
    // being one as well.
    return static_cast<Object*>(NORVA_CHECKED_CALL(Object, Internal_CloneSingle)(original));
}

Object* Object::InstantiateUnderKeeping(Object* original, Transform* parent, bool worldPositionStays)
{
    // CompareObjects also counts a parent whose native object is gone as null. The clone is then
    // made without a parent, and worldPositionStays has no effect.
    if (CompareObjects(parent, nullptr))
        return static_cast<Object*>(NORVA_CHECKED_CALL(Object, Internal_CloneSingle)(original));
    CheckSource(original);
    // reinterpret_cast does not adjust the pointer, so this relies on the trx::Object part lying
    // at the very start of a Transform.
    return static_cast<Object*>(NORVA_CHECKED_CALL(Object, Internal_CloneSingleWithParent)(
        original, reinterpret_cast<trx::Object*>(parent), worldPositionStays));
}

Object* Object::InstantiateAt(Object* original, Vector3 position, Quaternion rotation)
{
    // Null is refused before the class is looked at, so a null source gets the message about null
    // and not the one about ScriptableObject.
    CheckSource(original);
    // A scriptable object has no place in the world to put it at.
    if (IsManagedInstanceOf(original, trx::ClassOf<ScriptableObject>()))
        trx::RaiseArgumentException("Cannot instantiate a ScriptableObject with a position and rotation");
    return static_cast<Object*>(NORVA_CHECKED_CALL(Object, INTERNAL_CALL_Internal_InstantiateSingle)(
        original, position, rotation));
}

Object* Object::InstantiateAtUnder(Object* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    // The same rule for the parent as in InstantiateUnderKeeping: without a live one, the position
    // and rotation are still used, through the call that takes no parent.
    if (CompareObjects(parent, nullptr))
        return static_cast<Object*>(NORVA_CHECKED_CALL(Object, INTERNAL_CALL_Internal_InstantiateSingle)(
            original, position, rotation));
    CheckSource(original);
    // The parent comes before position and rotation in this call, whereas the method itself takes
    // it last.
    return static_cast<Object*>(NORVA_CHECKED_CALL(Object, INTERNAL_CALL_Internal_InstantiateSingleWithParent)(
        original, reinterpret_cast<trx::Object*>(parent), position, rotation));
}

void RegisterObjectApi()
{
    // Managed overloads share a name but need separate C++ functions: Instantiate stands for five
    // of them, and Destroy, DestroyObject and DestroyImmediate for two each. The static field is
    // registered without the s_ of its C++ name. Equals, GetHashCode and ToString carry the
    // virtual flag because they override the base object's methods.
    trx::RegisterClass<Object>(kNorvaEngineImageName, "NorvaEngine", "Object")
        .Field("m_CachedPtr", &Object::m_CachedPtr, trx::kFieldPrivate)
        .StaticField("OffsetOfInstanceIDInCPlusPlusObject", &Object::s_OffsetOfInstanceIDInCPlusPlusObject, trx::kFieldPrivate)
        .Method("HasNativeObject", &Object::HasNativeObject)
        .Method("CompareObjects", &Object::CompareObjects, trx::kMethodPrivate)
        .Method("op_Equality", &Object::op_Equality, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("op_Inequality", &Object::op_Inequality, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("op_Implicit", &Object::op_Implicit, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("Equals", &Object::Equals, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("GetHashCode", &Object::GetHashCode, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Method("get_name", &Object::get_name)
        .Method("set_name", &Object::set_name)
        .Method("get_hideFlags", &Object::get_hideFlags)
        .Method("set_hideFlags", &Object::set_hideFlags)
        .Method("ToString", &Object::ToString, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("Destroy", &Object::Destroy)
        .Method("Destroy", &Object::DestroyAfter)
        .Method("DestroyObject", &Object::DestroyObject)
        .Method("DestroyObject", &Object::DestroyObjectAfter)
        .Method("DestroyImmediate", &Object::DestroyImmediate)
        .Method("DestroyImmediate", &Object::DestroyImmediateAllowingAssets)
        .Method("DontDestroyOnLoad", &Object::DontDestroyOnLoad)
        .Method("FindObjectsOfType", &Object::FindObjectsOfType)
        .Method("FindObjectsOfTypeIncludingAssets", &Object::FindObjectsOfTypeIncludingAssets)
        .Method("FindSceneObjectsOfType", &Object::FindSceneObjectsOfType)
        .Method("FindObjectOfType", &Object::FindObjectOfType)
        .Method("DoesObjectWithInstanceIDExist", &Object::DoesObjectWithInstanceIDExist)
        .Method("EnsureRunningOnMainThread", &Object::EnsureRunningOnMainThread)
        .Method("Instantiate", &Object::Instantiate)
        .Method("Instantiate", &Object::InstantiateUnder)
        .Method("Instantiate", &Object::InstantiateUnderKeeping)
        .Method("Instantiate", &Object::InstantiateAt)
        .Method("Instantiate", &Object::InstantiateAtUnder);
}
} // namespace NorvaEngine
