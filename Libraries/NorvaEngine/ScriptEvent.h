#pragma once
// Script events: the serializable callback lists of the script API (a UI
// control's click, a component's completion). An event calls its persistent
// listeners, stored with the scene as a target object, a method name, a mode
// and an optional argument, in stored order, then its runtime listeners,
// added by code as delegates, in the order added. Persistent listeners are
// resolved by reflection at the first invocation after the event was made or
// loaded, and kept until the stored data changes.
//
// ScriptEvent takes no argument; ScriptEventOf<T0> to ScriptEventOf<T0, T1,
// T2, T3> take one to four ("ScriptEvent`1" ... in managed code). Value
// arguments are the API's value types (bool, int32_t, float, Color,
// Vector2, ...); a reference argument is a pointer to its managed class,
// whose class a stored listener's method is looked up by. Listeners over
// trx::Object* take any reference parameter and check each argument's class
// when they call.
//
// A script that stores an event declares a field of a concrete event class
// and registers it with SerializeField; the UI library derives its own named
// event classes from these.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
class MethodInfo;
}

namespace NorvaEngine
{
// What a persistent listener passes to its method.
enum PersistentListenerMode : int32_t
{
    kListenerEventDefined = 0, // the event's own arguments
    kListenerVoid = 1,
    kListenerObject = 2,
    kListenerInt = 3,
    kListenerFloat = 4,
    kListenerString = 5,
    kListenerBool = 6,
};
// A listener's call state: 0 is off, anything else on; new listeners hold 2.
constexpr int32_t kListenerCallStateOff = 0;
constexpr int32_t kListenerCallStateNew = 2;

class ScriptEventBase;

// The argument stored with a persistent listener.
class ListenerArguments : public trx::Object, public ISerializationCallbackReceiver
{
public:
    NorvaEngine::Object* objectArgument = nullptr;
    // Assembly-qualified name of the type the object argument must have.
    trx::String* objectArgumentAssemblyTypeName = nullptr;
    int32_t intArgument = 0;
    float floatArgument = 0.0f;
    trx::String* stringArgument = nullptr;
    bool boolArgument = false;

    NorvaEngine::Object* get_objectArgument() { return objectArgument; }
    trx::String* get_objectArgumentAssemblyTypeName() { return objectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return intArgument; }
    float get_floatArgument() { return floatArgument; }
    trx::String* get_stringArgument() { return stringArgument; }
    bool get_boolArgument() { return boolArgument; }

    void OnBeforeSerialize() override { TrimTypeName(); }
    void OnAfterDeserialize() override { TrimTypeName(); }
    // Cuts the version, culture and key parts off the type name.
    void TrimTypeName();
};

class InvokableListener;

// One persistent listener.
class PersistentListener : public trx::Object
{
public:
    NorvaEngine::Object* instance = nullptr;
    trx::String* methodName = nullptr;
    int32_t mode = kListenerVoid;
    ListenerArguments* arguments = nullptr;
    int32_t m_CallState = kListenerCallStateNew;

    void Construct();
    NorvaEngine::Object* get_target() { return instance; }
    trx::String* get_methodName() { return methodName; }
    int32_t get_mode() { return mode; }
    ListenerArguments* get_arguments() { return arguments; }

    // The target is alive and a method is named.
    bool IsValid();
    // The listener that calls the resolved method; null when it is off,
    // its method is not found or its mode is unknown.
    InvokableListener* CreateRuntimeListener(ScriptEventBase* event);
    static InvokableListener* CreateObjectArgumentListener(trx::Object* target, const trx::Method* method, ListenerArguments* arguments);
};

class ListenerInvocationList;

// The persistent listeners of one event, in calling order.
class PersistentListenerGroup : public trx::Object
{
public:
    trx::List<PersistentListener*>* m_Listeners = nullptr;

    void Construct();
    trx::List<PersistentListener*>* Listeners();
    void Initialize(ListenerInvocationList* invocationList, ScriptEventBase* event);
};

// A callable listener.
class InvokableListener : public trx::Object
{
public:
    virtual void Invoke(trx::Array<trx::Object*>* args) = 0;
    virtual bool Find(trx::Object* target, const trx::Method* method) = 0;
    // True when a call keeps no element of the argument array and hands none
    // on (it unboxes value arguments or ignores them). Only the classes below
    // answer true, each for exactly its own class: a listener of any other
    // class may keep what it is given.
    virtual bool KeepsNoArgument() { return false; }

    // The base checks of every listener made for a target and a method.
    static void CheckTargetAndMethod(trx::Object* target, const trx::Method* method);
    // False only for a delegate bound to a destroyed engine object.
    static bool IsTargetAlive(trx::Delegate* action);
    // A null argument passes; so does one of class T or derived from it.
    template<class T>
    static void CheckArgumentType(trx::Object* argument)
    {
        CheckArgumentClass(argument, trx::ClassOf<trx::ManagedOf<T>>());
    }
    static void CheckArgumentClass(trx::Object* argument, const trx::Class* expected);
};

// The delegate type of argument-less listeners.
class ScriptAction : public trx::TypedDelegate<void()>
{
};

class DelegateListener : public InvokableListener
{
public:
    trx::Delegate* m_Delegate = nullptr;

    static DelegateListener* Create(trx::Object* target, const trx::Method* method);
    static DelegateListener* FromAction(ScriptAction* action);
    void Invoke(trx::Array<trx::Object*>* args) override;
    bool Find(trx::Object* target, const trx::Method* method) override;
    bool KeepsNoArgument() override;
};

// The listeners an event calls: persistent ones first, then runtime ones,
// through a snapshot rebuilt after any change.
class ListenerInvocationList : public trx::Object
{
public:
    trx::List<InvokableListener*>* m_PersistentCalls = nullptr;
    trx::List<InvokableListener*>* m_RuntimeCalls = nullptr;
    trx::List<InvokableListener*>* m_ExecutingCalls = nullptr;
    bool m_NeedsUpdate = true;

    void AddPersistentListener(InvokableListener* listener);
    void AddRuntimeListener(InvokableListener* listener);
    void RemoveRuntimeListener(trx::Object* target, const trx::Method* method);
    void ClearPersistent();
    // No exception handling: a listener that raises ends the invocation.
    void Invoke(trx::Array<trx::Object*>* args) { InvokeWithOwnBoxes(args, nullptr, 0); }
    // The same for an event whose value arguments sit in boxes it fills again
    // at each invocation (ownBoxes[k] for element k, null for none): before a
    // listener that may keep an element is called, each element still holding
    // one of them is replaced by a box of its own with the same value.
    void InvokeWithOwnBoxes(trx::Array<trx::Object*>* args, trx::Object* const* ownBoxes, size_t boxCount);
    int32_t PersistentCount() { return m_PersistentCalls != nullptr ? m_PersistentCalls->get_Count() : 0; }
    int32_t RuntimeCount() { return m_RuntimeCalls != nullptr ? m_RuntimeCalls->get_Count() : 0; }

private:
    static trx::List<InvokableListener*>* Made(trx::List<InvokableListener*>*& list);
};

class ScriptEventBase : public trx::Object, public ISerializationCallbackReceiver
{
public:
    ListenerInvocationList* m_Calls = nullptr;
    PersistentListenerGroup* m_PersistentCalls = nullptr;
    // The assembly-qualified name of the event's own class.
    trx::String* m_TypeName = nullptr;
    bool m_CallsDirty = true;

    // The managed constructor.
    void Construct();

    void AddRuntimeListener(InvokableListener* listener) { Calls()->AddRuntimeListener(listener); }
    // Runtime listeners only: persistent ones are not removed this way.
    void RemoveListenerFor(trx::Object* target, const trx::Method* method) { Calls()->RemoveRuntimeListener(target, method); }
    void RemoveListenerInfo(trx::Object* target, trx::MethodInfo* method);

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void MarkPersistentListenersDirty();
    void RebuildPersistentListenersIfDirty();

    const trx::Method* FindPersistentMethod(PersistentListener* listener);
    const trx::Method* FindMethod(trx::String* name, trx::Object* target, int32_t mode, const trx::Class* argumentType);
    // The method of the event's own arguments (mode 0).
    virtual const trx::Method* FindEventMethod(trx::String* name, trx::Object* target) = 0;
    virtual InvokableListener* CreateDelegateListener(trx::Object* target, const trx::Method* method) = 0;
    // The instance method named name of target's class or a base below the
    // root class, whose parameters take these argument classes.
    static const trx::Method* FindListenerMethod(trx::Object* target, trx::String* name, const trx::Class* const* types, size_t count);
    // The class a persistent listener's stored type name names; the engine
    // image is asked first. NorvaEngine.Object when nothing resolves.
    static const trx::Class* ResolveArgumentType(trx::String* typeName);

    trx::String* ToString();
    ListenerInvocationList* Calls();
    PersistentListenerGroup* PersistentCalls();

protected:
    void InvokeWithArguments(trx::Array<trx::Object*>* args);
};

class ScriptEvent : public ScriptEventBase
{
public:
    trx::Array<trx::Object*>* m_InvokeArray = nullptr;

    static ScriptEvent* New();
    void Construct();
    void AddListener(ScriptAction* action);
    void RemoveListener(ScriptAction* action);
    void Invoke();
    const trx::Method* FindEventMethod(trx::String* name, trx::Object* target) override;
    InvokableListener* CreateDelegateListener(trx::Object* target, const trx::Method* method) override;
};

// ---- generic families ------------------------------------------------------

// The open generic classes the instances name as their definitions.
template<int Family, int Arity>
class ScriptEventDefinition : public trx::Object
{
};
enum ScriptEventFamily
{
    kFamilyScriptAction,
    kFamilyDelegateListener,
    kFamilyScriptEvent,
    kFamilyCachedArgumentListener,
};

inline constexpr const char* kArgumentCountText = "Wrong number of arguments for this listener.";

namespace detail
{
template<class A>
constexpr bool kIsValueArgument = !std::is_pointer_v<A>;

// Whether a method's parameter can take an argument of type A: a value
// parameter of exactly A's class, or any reference parameter for a
// reference argument (checked by class at the call).
template<class A>
bool ParameterTakes(const trx::Type* parameter)
{
    if (parameter == nullptr || parameter->byRef)
        return false;
    if constexpr (kIsValueArgument<A>)
        return parameter->klass == trx::ClassOf<A>();
    else
        return !parameter->klass->isValueType;
}

void RaiseArgumentCount();
// "ScriptEvent`2" and the like.
const char* GenericName(int family, int arity);
trx::Class* GenericDefinition(int family, int arity);

template<class A>
trx::Object* BoxArgument(A value)
{
    if constexpr (kIsValueArgument<A>)
        return trx::BoxValue(trx::ClassOf<A>(), &value);
    else
        return static_cast<trx::Object*>(value);
}
} // namespace detail

template<class... A>
class ScriptActionOf : public trx::TypedDelegate<void(A...)>
{
public:
    using TrxGenericSelf = ScriptActionOf;

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(ScriptActionOf));
        klass->construct = &trx::ConstructManaged<ScriptActionOf>;
        klass->flags |= trx::kTypeSealed;
        trx::RegisterGenericInstance(klass, detail::GenericDefinition(kFamilyScriptAction, sizeof...(A)), "NorvaEngine.dll", "NorvaEngine",
                                     detail::GenericName(kFamilyScriptAction, sizeof...(A)), {trx::ClassOf<trx::ManagedOf<A>>()...});
        trx::ClassBuilder<ScriptActionOf> builder(klass);
        builder.template Parent<trx::MulticastDelegate>();
        // A declared signature makes the runtime bind exact methods only;
        // reference arguments are matched by class at the call instead.
        if constexpr ((detail::kIsValueArgument<A> && ...))
            builder.Method("Invoke", &trx::TypedDelegate<void(A...)>::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    }
};

template<class... A>
class DelegateListenerOf : public InvokableListener
{
public:
    using TrxGenericSelf = DelegateListenerOf;
    static constexpr size_t kArity = sizeof...(A);

    trx::Delegate* m_Delegate = nullptr;

    static DelegateListenerOf* Create(trx::Object* target, const trx::Method* method)
    {
        DelegateListenerOf* listener = trx::New<DelegateListenerOf>();
        listener->Construct(target, method);
        return listener;
    }
    static DelegateListenerOf* FromAction(ScriptActionOf<A...>* action)
    {
        DelegateListenerOf* listener = trx::New<DelegateListenerOf>();
        trx::EventAdd(&listener->m_Delegate, action);
        return listener;
    }

    void Construct(trx::Object* target, const trx::Method* method)
    {
        CheckTargetAndMethod(target, method);
        if (!Binds(method))
            trx::RaiseArgumentException("Cannot bind to the target method because its signature differs from that of the delegate type.");
        trx::EventAdd(&m_Delegate, trx::CreateDelegate<ScriptActionOf<A...>>(target, method));
    }

    void Invoke(trx::Array<trx::Object*>* args) override { InvokeChecked(args, std::index_sequence_for<A...>()); }

    bool Find(trx::Object* target, const trx::Method* method) override
    {
        return m_Delegate != nullptr && m_Delegate->m_target == target && m_Delegate->m_method == method;
    }
    // Reference elements are handed on to the delegate as they are.
    bool KeepsNoArgument() override { return (detail::kIsValueArgument<A> && ...) && this->GetClass() == trx::ClassOf<DelegateListenerOf>(); }

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(DelegateListenerOf));
        klass->construct = &trx::ConstructManaged<DelegateListenerOf>;
        trx::RegisterGenericInstance(klass, detail::GenericDefinition(kFamilyDelegateListener, kArity), "NorvaEngine.dll", "NorvaEngine",
                                     detail::GenericName(kFamilyDelegateListener, kArity), {trx::ClassOf<trx::ManagedOf<A>>()...});
        trx::ClassBuilder<DelegateListenerOf>(klass)
            .template Parent<InvokableListener>()
            .Field("m_Delegate", &DelegateListenerOf::m_Delegate, trx::kFieldPrivate)
            .Method("Invoke", &DelegateListenerOf::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    }

protected:
    static bool Binds(const trx::Method* method)
    {
        if (method->parameters.size() != kArity)
            return false;
        size_t index = 0;
        return (detail::ParameterTakes<A>(method->parameters[index++]) && ...);
    }

private:
    template<class T>
    static void* ArgumentPointer(trx::Object* element, const trx::Delegate* action, size_t index)
    {
        if constexpr (detail::kIsValueArgument<T>)
        {
            if (element == nullptr)
                trx::RaiseNullReferenceException();
            return trx::UnboxValue(element);
        }
        else
        {
            // The shared reference body: every bound method must take it.
            const int32_t count = const_cast<trx::Delegate*>(action)->Count();
            for (int32_t d = 0; d < count; ++d)
            {
                const trx::Method* method = const_cast<trx::Delegate*>(action)->At(d)->m_method;
                if (method == nullptr || method->parameters.size() <= index || !trx::IsInstanceOf(element, method->parameters[index]->klass))
                    trx::RaiseInvalidCastException("The argument does not fit the listener's method.");
            }
            return element;
        }
    }

    template<class T>
    static T ArgumentValue(trx::Object* element, const trx::Delegate* action, size_t index)
    {
        void* pointer = ArgumentPointer<T>(element, action, index);
        if constexpr (detail::kIsValueArgument<T>)
            return *static_cast<T*>(pointer);
        else
            return static_cast<T>(static_cast<trx::Object*>(pointer));
    }

    template<size_t... I>
    void InvokeChecked(trx::Array<trx::Object*>* args, std::index_sequence<I...>)
    {
        if (args == nullptr || size_t(args->Length()) != kArity)
            detail::RaiseArgumentCount();
        (CheckArgumentType<A>((*args)[int64_t(I)]), ...);
        trx::Delegate* action = m_Delegate;
        if (action == nullptr || !IsTargetAlive(action))
            return;
        action->Invoke<A...>(ArgumentValue<A>((*args)[int64_t(I)], action, I)...);
    }
};

// A persistent listener's call with its stored argument, whatever the
// event passes. One class serves every reference argument.
template<class T>
class CachedArgumentListener : public DelegateListenerOf<T>
{
public:
    using TrxGenericSelf = CachedArgumentListener;

    trx::Array<trx::Object*>* m_Arguments = nullptr;

    static CachedArgumentListener* Create(trx::Object* target, const trx::Method* method, T argument)
    {
        CachedArgumentListener* listener = trx::New<CachedArgumentListener>();
        listener->m_Arguments = trx::Array<trx::Object*>::New(1);
        listener->DelegateListenerOf<T>::Construct(target, method);
        (*listener->m_Arguments)[0] = detail::BoxArgument<T>(argument);
        return listener;
    }

    void Invoke(trx::Array<trx::Object*>* /*eventArguments*/) override { DelegateListenerOf<T>::Invoke(m_Arguments); }
    bool KeepsNoArgument() override { return this->GetClass() == trx::ClassOf<CachedArgumentListener>(); }

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(CachedArgumentListener));
        klass->construct = &trx::ConstructManaged<CachedArgumentListener>;
        trx::RegisterGenericInstance(klass, detail::GenericDefinition(kFamilyCachedArgumentListener, 1), "NorvaEngine.dll", "NorvaEngine",
                                     detail::GenericName(kFamilyCachedArgumentListener, 1), {trx::ClassOf<trx::ManagedOf<T>>()});
        trx::ClassBuilder<CachedArgumentListener>(klass)
            .template Parent<DelegateListenerOf<T>>()
            .Field("m_Arguments", &CachedArgumentListener::m_Arguments, trx::kFieldPrivate)
            .Method("Invoke", &CachedArgumentListener::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    }
};

template<class... A>
class ScriptEventOf : public ScriptEventBase
{
public:
    using TrxGenericSelf = ScriptEventOf;
    static constexpr size_t kArity = sizeof...(A);

    trx::Array<trx::Object*>* m_InvokeArray = nullptr;

    static ScriptEventOf* New()
    {
        ScriptEventOf* event = trx::New<ScriptEventOf>();
        event->Construct();
        return event;
    }
    void Construct()
    {
        m_InvokeArray = trx::Array<trx::Object*>::New(int64_t(kArity));
        ScriptEventBase::Construct();
    }

    void AddListener(ScriptActionOf<A...>* action) { AddRuntimeListener(DelegateListenerOf<A...>::FromAction(action)); }
    void RemoveListener(ScriptActionOf<A...>* action)
    {
        if (action != nullptr)
            RemoveListenerFor(action->m_target, action->m_method);
    }

    // The invoke array is shared by every invocation of the event: a
    // listener that invokes it again overwrites the arguments the rest of
    // the outer invocation then receive. A value argument goes into a box the
    // event keeps and fills again each time (no new box per invocation);
    // listeners that might keep an element get boxes of their own instead.
    void Invoke(A... args)
    {
        if (m_InvokeArray == nullptr)
            m_InvokeArray = trx::Array<trx::Object*>::New(int64_t(kArity));
        size_t index = 0;
        (StoreArgument<A>(index++, args), ...);
        RebuildPersistentListenersIfDirty();
        Calls()->InvokeWithOwnBoxes(m_InvokeArray, m_ArgumentBoxes, kArity);
    }

    const trx::Method* FindEventMethod(trx::String* name, trx::Object* target) override
    {
        const trx::Class* types[kArity] = {trx::ClassOf<trx::ManagedOf<A>>()...};
        return FindListenerMethod(target, name, types, kArity);
    }
    InvokableListener* CreateDelegateListener(trx::Object* target, const trx::Method* method) override
    {
        return DelegateListenerOf<A...>::Create(target, method);
    }

    static void TrxDescribeInstance(trx::Class* klass)
    {
        klass->instanceSize = int32_t(sizeof(ScriptEventOf));
        klass->construct = &trx::ConstructManaged<ScriptEventOf>;
        klass->flags |= trx::kTypeSerializable;
        trx::RegisterGenericInstance(klass, detail::GenericDefinition(kFamilyScriptEvent, kArity), "NorvaEngine.dll", "NorvaEngine",
                                     detail::GenericName(kFamilyScriptEvent, kArity), {trx::ClassOf<trx::ManagedOf<A>>()...});
        trx::ClassBuilder<ScriptEventOf>(klass)
            .template Parent<ScriptEventBase>()
            .Field("m_InvokeArray", &ScriptEventOf::m_InvokeArray, trx::kFieldPrivate)
            .Constructor(&ScriptEventOf::Construct)
            .Method("AddListener", &ScriptEventOf::AddListener)
            .Method("RemoveListener", &ScriptEventOf::RemoveListener)
            .Method("Invoke", &ScriptEventOf::Invoke);
    }

private:
    template<class T>
    void StoreArgument(size_t index, T value)
    {
        if constexpr (detail::kIsValueArgument<T>)
        {
            trx::Object*& box = m_ArgumentBoxes[index];
            if (box == nullptr)
                box = detail::BoxArgument<T>(value);
            else
                *static_cast<T*>(trx::UnboxValue(box)) = value;
            (*m_InvokeArray)[int64_t(index)] = box;
        }
        else
            (*m_InvokeArray)[int64_t(index)] = detail::BoxArgument<T>(value);
    }

    // Element k's box while it is this event's own (null for a reference
    // argument); seen only by listeners that keep no element.
    trx::Object* m_ArgumentBoxes[kArity] = {};
};

// Registers the event classes and the instances the system uses.
void RegisterScriptEventApi();
} // namespace NorvaEngine
