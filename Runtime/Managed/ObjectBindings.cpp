// Native bodies of NorvaEngine.Object: names, hide flags, destruction,
// cloning, searching live objects by type and the text form.
#include "Libraries/NorvaEngine/ObjectCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/ObjectCloning.h"

namespace
{
// Any object whose hide flags contain this bit is skipped by FindAllObjectsOfType, even when
// assets are included. Flags of 5 (4 + 1) are skipped, flags of 3 (2 + 1) are not.
constexpr uint32_t kHideFlagDontFind = 4;

// Switches off the Behaviour components attached directly to this game object and leaves its other
// components and its children alone. Object_CUSTOM_Destroy calls it once per game object it wants
// to stop.
void DisableBehaviours(GameObject& gameObject)
{
    // The count is read again on each pass, so the bound follows the list should its size change
    // while components are being disabled.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Behaviour>())
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}

// The activity half of the sceneOnly filter in FindAllObjectsOfType. A game object answers for
// itself and a component answers through its game object; what has no game object is sorted out by
// the cases below.
bool IsInActiveScene(Object& object)
{
    if (object.Is<GameObject>())
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (object.Is<Norva::Component>())
    {
        GameObject* gameObject = static_cast<Norva::Component&>(object).GetGameObjectPtr();
        if (gameObject != nullptr)
            return gameObject->IsActiveInHierarchy();
        // Script data objects live without a game object.
        if (object.Is<ManagedBehaviour>())
        {
            // Both classes are tested for null before the subclass test, so a script component
            // whose class is not known counts as outside the scene instead of being compared.
            ScriptingClassPtr scriptableObject = GetCoreScriptingClasses().scriptableObject;
            ScriptingClassPtr klass = static_cast<ManagedBehaviour&>(object).GetClass();
            return scriptableObject != nullptr && klass != nullptr && IsManagedSubclassOf(klass, scriptableObject);
        }
        return false;
    }
    // Objects that are neither game objects nor components have no active state to ask for, so
    // they pass. It is the IsPersistent test in the caller that keeps assets out of a scene
    // search.
    return true;
}

// sceneOnly: live scene content only (no assets, nothing inactive).
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, bool sceneOnly)
{
    // The search narrows in steps: the managed class gives a native type, the native type gathers
    // candidates, and each candidate's wrapper is then tested against the managed class. A type
    // that fails either lookup is logged and gives null, while a valid type with no matches gives
    // an array of length 0, so callers can tell the two apart.
    ScriptingClassPtr klass = GetClassFromSystemType(typeObject);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeRecord* nativeType = GetNativeTypeOfManagedClass(klass);
    if (nativeType == nullptr)
    {
        ErrorString(Format("FindAllObjectsOfType: The type has to be derived from NorvaEngine.Object. Type is %s.", GetManagedClassName(klass)));
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(nativeType, objects);
    dynamic_array<ScriptingObjectPtr> found(kMemTempAlloc);
    for (Object* object : objects)
    {
        if ((object->GetHideFlags() & kHideFlagDontFind) != 0)
            continue;
        // When assets are wanted neither test runs, so persistent and inactive objects stay in the
        // result. In a scene search the persistent test comes first and spares assets the
        // hierarchy check.
        if (sceneOnly && (object->IsPersistent() || !IsInActiveScene(*object)))
            continue;
        // Matching the native type is not enough: an object needs a wrapper, and the wrapper's own
        // class must pass the subclass test against klass. An object without a wrapper is left
        // out.
        ScriptingObjectPtr wrapper = GetManagedWrapper(object);
        if (wrapper != nullptr && IsManagedSubclassOf(GetManagedObjectClass(wrapper), klass))
            found.push_back(wrapper);
    }
    // The array is made only after filtering because its length must be known up front. Its
    // element class is the requested one, not a general object class.
    ScriptingArrayPtr array = NewManagedArray(klass, static_cast<int64_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayObject(array, static_cast<int64_t>(i), found[i]);
    return array;
}
} // namespace

ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingle(ScriptingObjectPtr source)
{
    return GetManagedWrapper(CloneObject(NativeObjectOrThrow<Object>(source)));
}

ScriptingObjectPtr Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, Vector3f& position, Quaternionf& rotation)
{
    return GetManagedWrapper(InstantiateObject(NativeObjectOrThrow<Object>(source), position, rotation));
}

ScriptingObjectPtr Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent, Vector3f& position, Quaternionf& rotation)
{
    // Both arguments are resolved before anything is cloned, so a bad parent raises without
    // leaving a stray copy behind. Object_CUSTOM_Internal_CloneSingleWithParent keeps the same
    // order.
    Object& object = NativeObjectOrThrow<Object>(source);
    Transform& parentTransform = NativeObjectOrThrow<Transform>(parent);
    return GetManagedWrapper(InstantiateObjectWithParent(object, &parentTransform, position, rotation));
}

ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Object& object = NativeObjectOrThrow<Object>(source);
    Transform& parentTransform = NativeObjectOrThrow<Transform>(parent);
    return GetManagedWrapper(CloneObjectWithParent(object, &parentTransform, worldPositionStays));
}

int32_t Object_CUSTOM_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return GetInstanceIDOffsetInObject();
}

void Object_CUSTOM_EnsureRunningOnMainThread()
{
    if (!Thread::CurrentThreadIsMainThread())
        RaiseNorvaException("EnsureRunningOnMainThread can only be called from the main thread");
}

void Object_CUSTOM_Destroy(ScriptingObjectPtr target, float delay)
{
    // The target is looked up by instance ID, and an ID of none or one that finds no object ends
    // the call quietly. Destroying something already gone is therefore no error here, unlike the
    // bindings that go through NativeObjectOrThrow.
    const InstanceID id = GetInstanceIDFromManaged(target);
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
    if (object == nullptr)
        return;
    // The object outlives this call, so with no delay its behaviours are switched off now to stop
    // them before the removal. With a delay of 2.0 this block is skipped and they stay as they are
    // while the object waits.
    if (delay <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            // The same is done for the game objects of the direct children. A missing transform or
            // a child without a game object is passed over.
            if (Transform* transform = gameObject.GetTransform())
            {
                for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
                }
            }
        }
    }
    // Never inside the call: the delayed-call pass after the fixed step,
    // Update or LateUpdate destroys it, or the queue's teardown does.
    DestroyObjectDelayed(object, delay);
}

void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr target, bool)
{
    // Goes straight to the destroying call instead of the delayed queue and switches nothing off
    // first. A wrapper without a native object is ignored.
    if (Object* object = GetNativeObject(target))
        DestroyObjectChecked(object, false);
}

ScriptingArrayPtr Object_CUSTOM_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, true);
}

ScriptingArrayPtr Object_CUSTOM_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, false);
}

ScriptingStringPtr Object_CUSTOM_get_name(ScriptingObjectPtr self)
{
    return NewManagedString(NativeObjectOrThrow<Object>(self).GetName());
}

void Object_CUSTOM_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object& object = NativeObjectOrThrow<Object>(self);
    // The converted text is a temporary that lasts until the end of this statement, which covers
    // the SetName call but nothing after it.
    object.SetName(ManagedStringArg(name).ToUtf8().c_str());
}

int32_t Object_CUSTOM_get_hideFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<Object>(self).GetHideFlags());
}

void Object_CUSTOM_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    // Scripts use a signed integer and the native side an unsigned one; the cast keeps the bits,
    // so -1 arrives as 0xFFFFFFFF.
    NativeObjectOrThrow<Object>(self).SetHideFlags(static_cast<uint32_t>(flags));
}

void Object_CUSTOM_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* object = GetNativeObject(target);
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    // Does nothing when the object is gone or there is no scene manager to keep it, rather than
    // raising to the script.
    if (object != nullptr && scenes != nullptr)
        scenes->DontDestroyOnLoad(object);
}

ScriptingStringPtr Object_CUSTOM_ToString(ScriptingObjectPtr self)
{
    // Passes on whatever GetNativeObject gives, null included, so unlike get_name this does not go
    // through the throwing lookup.
    return NewManagedString(GetObjectDisplayName(GetNativeObject(self)).c_str());
}

bool Object_CUSTOM_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == kInstanceIDNone)
        return false;
    // A found object settles the question. Otherwise the engine function of the same name without
    // the prefix decides, so an ID can count as existing although this lookup found nothing; the
    // last call is not a recursion.
    if (FindObjectByInstanceID(instanceID, true) != nullptr)
        return true;
    return DoesObjectWithInstanceIDExist(instanceID);
}

// Older names the script API keeps for the same bodies.
void Object_CUSTOM_DestroyObject(ScriptingObjectPtr target, float delay)
{
    Object_CUSTOM_Destroy(target, delay);
}

ScriptingArrayPtr Object_CUSTOM_FindSceneObjectsOfType(ScriptingObjectPtr type)
{
    return Object_CUSTOM_FindObjectsOfType(type);
}

InternalCallBindingTable GetObjectBindings()
{
    // The array is static because the returned table still refers to it after the call. Its length
    // is computed from the array, so it follows the call list by itself.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_OBJECT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
