// Handing one animation event to the scripts of the animated game object.
#include <cstring>
#include <vector>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// Element kinds of a managed parameter type.
constexpr int kKindInt32 = 0x08;
constexpr int kKindSingle = 0x0c;
constexpr int kKindString = 0x0e;
constexpr int kKindValueType = 0x11;
constexpr int kKindClass = 0x12;

// Scope guard around one call into a script. The event outlives the call while the three context
// pointers are borrowed from whoever fired it, so they are nulled on leaving the scope, whichever
// way the call ended.
struct ClearEventContext
{
    // A reference, so the caller's own event is cleared and not a copy of it.
    AnimationEvent& event;
    ~ClearEventContext()
    {
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
};

// The managed class an engine object answers to: a script's class, else its native type's.
ScriptingClassPtr ManagedClassOf(Object& object)
{
    // A behaviour without a script class falls through to the lookup by native type below.
    if (object.IsDerivedFrom(TypeOf<ManagedBehaviour>()))
        if (ScriptingClassPtr klass = static_cast<ManagedBehaviour&>(object).GetClass())
            return klass;
    return GetManagedClassOfNativeType(object.GetTypeRecord()->classID);
}

// Copies the raw bytes of value to the field's offset inside the managed object. T is deduced from
// the argument and decides how many bytes are written, so it must match the managed field in size
// and layout: an int32_t writes four bytes, a ScriptingObjectPtr writes the reference itself. A
// field that the class lacks is skipped without a message.
template<class T>
void SetEventField(ScriptingClassPtr klass, ScriptingObjectPtr instance, const char* name, const T& value)
{
    if (trx::Field* field = FindManagedField(klass, name))
        std::memcpy(reinterpret_cast<char*>(instance) + GetManagedFieldOffset(field), &value, sizeof(T));
}

// A new script-side AnimationEvent holding what the event and its sender say.
ScriptingObjectPtr NewManagedAnimationEvent(ScriptingClassPtr klass, const AnimationEvent& event)
{
    // If no object can be made, the null travels on as the argument, and the script method is
    // still called, with null for its event.
    ScriptingObjectPtr instance = NewManagedObject(klass);
    if (instance == nullptr)
        return nullptr;
    SetEventField(klass, instance, "m_Time", event.time);
    SetEventField(klass, instance, "m_FunctionName", NewManagedString(event.functionName.c_str()));
    SetEventField(klass, instance, "m_StringParameter", NewManagedString(event.data.c_str()));
    Object* target = event.objectReferenceParameter;
    SetEventField(klass, instance, "m_ObjectReferenceParameter", target != nullptr ? GetManagedWrapper(target) : ScriptingObjectPtr(nullptr));
    SetEventField(klass, instance, "m_FloatParameter", event.floatParameter);
    SetEventField(klass, instance, "m_IntParameter", event.intParameter);
    SetEventField(klass, instance, "m_MessageOptions", event.messageOptions);
    // The sender state wins over the clip info: an event with both reports 1, one with clip info
    // only reports 2, one with neither reports 0.
    const int32_t source = event.stateSender != nullptr ? 1 : event.animatorClipInfo != nullptr ? 2 : 0;
    SetEventField(klass, instance, "m_Source", source);
    ScriptingObjectPtr state = nullptr;
    // The AnimationState class is an optional entry of the class table and may be null; the sender
    // then stays null although the source above says 1.
    if (event.stateSender != nullptr)
        if (ScriptingClassPtr stateClass = GetAnimationScriptingClasses().animationState)
            state = GetManagedWrapperOfRecord(event.stateSender, stateClass);
    SetEventField(klass, instance, "m_StateSender", state);
    // Without a state info a default-constructed one is written, so the struct in the script
    // object gets a value in either case.
    SetEventField(klass, instance, "m_AnimatorStateInfo", event.animatorStateInfo != nullptr ? *event.animatorStateInfo : AnimatorStateInfo());
    AnimatorClipInfo clipInfo;
    // The copy goes through CopyAnimatorClipInfo so that a script doesn't receive the ID of a clip
    // that no longer exists.
    if (event.animatorClipInfo != nullptr)
        CopyAnimatorClipInfo(*event.animatorClipInfo, clipInfo);
    SetEventField(klass, instance, "m_AnimatorClipInfo", clipInfo);
    return instance;
}

// Finds the method named by the event, turns the event into the single argument its parameter type
// asks for, invokes it and passes a returned object on as a coroutine. A behaviour without class,
// instance or such a method is passed over silently; only a method with unsuitable parameters is
// reported.
void CallEventOn(ManagedBehaviour& behaviour, AnimationEvent& event)
{
    ScriptingClassPtr klass = behaviour.GetClass();
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (klass == nullptr || instance == nullptr)
        return;
    ScriptingMethodPtr method = FindManagedMethod(klass, event.functionName.c_str(), -1);
    if (method == nullptr)
        return;
    const int parameterCount = GetManagedMethodParamCount(method);
    // One slot is enough, as methods with more than one parameter are rejected before the call.
    void* arguments[1] = {nullptr};
    // With two or more parameters neither this test nor the block below sets fits, so such a
    // method ends in the error message.
    bool fits = parameterCount == 0;
    if (parameterCount == 1)
    {
        const trx::Type* type = GetManagedMethodParamType(method, 0);
        const int kind = GetManagedTypeKind(type);
        ScriptingClassPtr parameterClass = GetManagedTypeClassOrElementClass(type);
        ScriptingClassPtr objectClass = GetCoreScriptingClasses().object;
        ScriptingClassPtr eventClass = GetAnimationScriptingClasses().animationEvent;
        fits = true;
        // Values and references are passed differently: float, int and enum parameters get the
        // address of the event's own field, while strings, events and engine objects get the
        // object reference itself. The event must therefore stay alive and in place until the
        // invocation returns.
        if (kind == kKindSingle)
            arguments[0] = &event.floatParameter;
        else if (kind == kKindInt32)
            arguments[0] = &event.intParameter;
        else if (kind == kKindString)
            arguments[0] = NewManagedString(event.data.c_str());
        else if (kind == kKindClass && parameterClass != nullptr && parameterClass == eventClass)
            arguments[0] = NewManagedAnimationEvent(eventClass, event);
        else if (kind == kKindClass && parameterClass != nullptr && objectClass != nullptr &&
                 (parameterClass == objectClass || IsManagedSubclassOf(parameterClass, objectClass)))
        {
            // A missing target still fits: the slot stays null and the script is called with null.
            Object* target = event.objectReferenceParameter;
            if (target != nullptr)
            {
                ScriptingClassPtr targetClass = ManagedClassOf(*target);
                // The target must be of the parameter's class or derive from it. A parameter of
                // the base Object class takes a target of a derived class, but one of a sibling
                // class is refused and reported.
                fits = targetClass != nullptr && (targetClass == parameterClass || IsManagedSubclassOf(targetClass, parameterClass));
                arguments[0] = fits ? GetManagedWrapper(target) : nullptr;
            }
        }
        else if (kind == kKindValueType && parameterClass != nullptr && IsManagedEnum(parameterClass))
            arguments[0] = &event.intParameter;
        else
            fits = false;
    }
    if (!fits)
    {
        ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter "
                                 "can only be: string, float, int, enum, Object and AnimationEvent.",
                                 event.functionName.c_str(), GetManagedClassName(klass)),
                          behaviour.GetInstanceID());
        return;
    }
    // Read before the call, because the script may destroy its own behaviour. After the invocation
    // the code uses this ID and no longer the reference.
    const InstanceID behaviourID = behaviour.GetInstanceID();
    // The previous value is put back afterwards instead of 0, so an event fired from inside
    // another event's handler leaves the outer call's setting intact.
    const uint32_t previous = SetDisableImmediateDestruction(1);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeManagedMethod(method, instance, parameterCount > 0 ? arguments : nullptr, parameterCount, &exception, false);
    SetDisableImmediateDestruction(previous);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviourID);
        return;
    }
    // A returned object is handed over as a coroutine only if the behaviour can still be found by
    // its ID.
    if (result != nullptr)
        if (Object* still = FindObjectByInstanceID(behaviourID))
            static_cast<ManagedBehaviour*>(still)->StartCoroutineFromResult(method, result);
}
} // namespace

// Keeps the clip's ID only while an object with that ID exists, else stores kInstanceIDNone. The
// weight is copied either way.
void CopyAnimatorClipInfo(const AnimatorClipInfo& source, AnimatorClipInfo& destination)
{
    destination.clipInstanceID = FindObjectByInstanceID(source.clipInstanceID) != nullptr ? source.clipInstanceID : kInstanceIDNone;
    destination.weight = source.weight;
}

// Returns false only if the component has no game object or that object is inactive. True means
// the event was offered to the behaviours, even if none of them has a matching method.
bool FireAnimationEvent(AnimationEvent& event, Norva::Component& component, AnimationState* state, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // Scripts may add or remove components while they hear the event: walk
    // the behaviours that were there when it fired, each looked up again.
    std::vector<InstanceID> behaviours;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Norva::Component& candidate = gameObject->GetComponentAtIndex(i);
        if (candidate.GetTypeRecord()->classID == ClassID::ManagedBehaviour)
            behaviours.push_back(candidate.GetInstanceID());
    }
    for (InstanceID id : behaviours)
    {
        Object* object = FindObjectByInstanceID(id);
        // An earlier handler in this loop may have destroyed this behaviour, so a failed lookup is
        // an expected case.
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<ManagedBehaviour>()))
            continue;
        ManagedBehaviour& behaviour = *static_cast<ManagedBehaviour*>(object);
        if (behaviour.GetGameObjectPtr() != gameObject)
            continue;
        // Set anew for each behaviour, since the guard below clears the three pointers at the end
        // of every pass.
        event.stateSender = state;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        ClearEventContext clear{event};
        CallEventOn(behaviour, event);
    }
    return true;
}
