/*
 * Implements script events: lists of listeners, some stored with the event as data and some added
 * at run time, that are called together. A stored listener names a target, a method and a mode; on
 * the first invocation after the event is marked dirty, its method is looked up by reflection and
 * wrapped in an invokable listener. The invocation list then merges these with the runtime
 * listeners into a snapshot and calls them in order. Two flags drive this: m_CallsDirty on the
 * event for stored listeners, and m_NeedsUpdate on the invocation list for the snapshot. The rest
 * registers the types and the generic families of one to four arguments.
 */
#include "Libraries/NorvaEngine/ScriptEvent.h"

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/SerializationAttributes.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Reflection.h"

namespace NorvaEngine
{
namespace
{
constexpr const char* kScriptEventImage = kNorvaEngineImageName;
// The parts of an assembly-qualified name after the assembly's own name.
constexpr const char16_t* kTypeNameMarkers[] = {u", Version", u", Culture", u", PublicKeyToken"};
// Completes a name that has no assembly part: "NorvaEngine.Object" is then looked up as that name
// followed by this text.
constexpr const char* kEngineAssemblySuffix = ", NorvaEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

bool IsPrimitive(const trx::Class* klass)
{
    // Enums are turned away although they are value types, and a null class counts as not
    // primitive.
    if (klass == nullptr || !klass->isValueType || klass->isEnum)
        return false;
    const trx::ElementType kind = klass->byValue.kind;
    return (kind >= trx::ElementType::Boolean && kind <= trx::ElementType::R8) || kind == trx::ElementType::I || kind == trx::ElementType::U;
}

bool IsEngineObject(trx::Object* object)
{
    return object != nullptr && trx::IsSubclassOf(object->GetClass(), trx::ClassOf<NorvaEngine::Object>());
}

// The engine object's truth test: null and destroyed objects are false.
bool IsAlive(NorvaEngine::Object* object)
{
    return object != nullptr && object->HasNativeObject();
}

bool IsEmpty(trx::String* text)
{
    return text == nullptr || text->Length() == 0;
}

// The persistent listeners of a target whose method is missing are reported
// once per load of their event, naming the method and the target's class.
void ReportMissingMethod(PersistentListener* listener, ScriptEventBase* event)
{
    // The name and the instance are used without a test: Initialize has already checked IsValid,
    // which requires a live instance and a method name that is not empty.
    std::string text = "The persistent listener of ";
    text += event->GetClass()->FullName();
    text += " calls the method '";
    text += trx::ToUtf8(listener->methodName);
    text += "', which ";
    text += listener->instance->GetClass()->FullName();
    text += " does not have with the listener's arguments; it is not called.";
    Debug::LogWarning(trx::String::FromUtf8(text));
}

// T selects the listener class and is spelled out at the call sites. A string is passed with T as
// trx::Object*, so it shares the class used for object references.
template<class T>
InvokableListener* MakeCached(trx::Object* target, const trx::Method* method, T value)
{
    return CachedArgumentListener<T>::Create(target, method, value);
}
} // namespace

// ---- ListenerArguments -----------------------------------------------------

void ListenerArguments::TrimTypeName()
{
    if (IsEmpty(objectArgumentAssemblyTypeName))
        return;
    const std::u16string_view name(objectArgumentAssemblyTypeName->Chars(), size_t(objectArgumentAssemblyTypeName->Length()));
    size_t cut = std::u16string_view::npos;
    for (const char16_t* marker : kTypeNameMarkers)
    {
        // The earliest marker wins, whatever the order of the parts. A marker that is not found
        // gives npos, the largest size_t, which can't be below cut and so needs no test of its
        // own.
        const size_t at = name.find(marker);
        if (at < cut)
            cut = at;
    }
    if (cut != std::u16string_view::npos)
        objectArgumentAssemblyTypeName = trx::String::New(name.substr(0, cut));
}

// ---- PersistentListener ----------------------------------------------------

void PersistentListener::Construct()
{
    arguments = trx::New<ListenerArguments>();
}

bool PersistentListener::IsValid()
{
    // Says nothing about whether the method exists; that is found out when the runtime listener is
    // made.
    return IsAlive(instance) && !IsEmpty(methodName);
}

InvokableListener* PersistentListener::CreateRuntimeListener(ScriptEventBase* event)
{
    // Null is the answer for several cases: a listener switched off, a method not found and an
    // unknown mode. Initialize sorts them out afterwards to decide whether to warn.
    if (event == nullptr || m_CallState == kListenerCallStateOff)
        return nullptr;
    // The lookup goes by the same mode as the switch below, so the method found has the parameters
    // that the chosen listener will supply.
    const trx::Method* method = event->FindPersistentMethod(this);
    if (method == nullptr)
        return nullptr;
    // A missing argument record is replaced by a fresh one for this call, and the listener itself
    // is not changed.
    ListenerArguments* stored = arguments != nullptr ? arguments : trx::New<ListenerArguments>();
    switch (mode)
    {
    // The event decides here, since the method receives the arguments of the invocation and not a
    // stored value. The modes below ignore what the event passes.
    case kListenerEventDefined: return event->CreateDelegateListener(instance, method);
    case kListenerVoid: return DelegateListener::Create(instance, method);
    case kListenerObject: return CreateObjectArgumentListener(instance, method, stored);
    case kListenerInt: return MakeCached<int32_t>(instance, method, stored->intArgument);
    case kListenerFloat: return MakeCached<float>(instance, method, stored->floatArgument);
    case kListenerString: return MakeCached<trx::Object*>(instance, method, stored->stringArgument);
    case kListenerBool: return MakeCached<bool>(instance, method, stored->boolArgument);
    default: return nullptr;
    }
}

InvokableListener* PersistentListener::CreateObjectArgumentListener(trx::Object* target, const trx::Method* method, ListenerArguments* arguments)
{
    const trx::Class* type = ScriptEventBase::ResolveArgumentType(arguments->objectArgumentAssemblyTypeName);
    NorvaEngine::Object* value = arguments->objectArgument;
    // A live object of the wrong class is replaced by null. With a stored type A, an object of an
    // unrelated class B is passed as null, while a null or destroyed reference skips the test and
    // is passed on unchanged.
    if (IsAlive(value) && !trx::IsInstanceOf(value, type))
        value = nullptr;
    // Every reference argument shares one listener class, which checks the
    // argument against the method's parameter when it calls.
    return MakeCached<trx::Object*>(target, method, value);
}

// ---- PersistentListenerGroup -------------------------------------------------

void PersistentListenerGroup::Construct()
{
    m_Listeners = trx::New<trx::List<PersistentListener*>>();
}

trx::List<PersistentListener*>* PersistentListenerGroup::Listeners()
{
    // Made on demand because PersistentCalls can create a group without calling Construct on it.
    if (m_Listeners == nullptr)
        m_Listeners = trx::New<trx::List<PersistentListener*>>();
    return m_Listeners;
}

void PersistentListenerGroup::Initialize(ListenerInvocationList* invocationList, ScriptEventBase* event)
{
    // Adds to the invocation list without emptying it first. The caller must have cleared the
    // persistent part, or the listeners would be called twice.
    trx::List<PersistentListener*>* listeners = Listeners();
    for (int32_t i = 0; i < listeners->get_Count(); ++i)
    {
        PersistentListener* listener = listeners->get_Item(i);
        // Entries that are incomplete or whose target is destroyed are passed over without a
        // warning.
        if (listener == nullptr || !listener->IsValid())
            continue;
        // A null result is reported only if the listener is on, its mode is a known one and a
        // second lookup confirms that the method is missing. The range test needs the mode
        // constants to run without a gap from kListenerEventDefined to kListenerBool.
        if (InvokableListener* call = listener->CreateRuntimeListener(event))
            invocationList->AddPersistentListener(call);
        else if (listener->m_CallState != kListenerCallStateOff && listener->mode >= kListenerEventDefined && listener->mode <= kListenerBool &&
                 event->FindPersistentMethod(listener) == nullptr)
            ReportMissingMethod(listener, event);
    }
}

// ---- listeners ---------------------------------------------------------------

void InvokableListener::CheckTargetAndMethod(trx::Object* target, const trx::Method* method)
{
    // The target is tested first, so if both are null the exception names the target.
    if (target == nullptr)
        trx::RaiseArgumentNullException("target");
    if (method == nullptr)
        trx::RaiseArgumentNullException("method");
}

bool InvokableListener::IsTargetAlive(trx::Delegate* action)
{
    trx::Object* target = action != nullptr ? action->m_target : nullptr;
    // Delegates without a target and targets that are not engine objects count as alive, as they
    // have no native object to lose. Only an engine object whose native part is gone gives false.
    if (target == nullptr || !IsEngineObject(target))
        return true;
    return static_cast<NorvaEngine::Object*>(target)->HasNativeObject();
}

void InvokableListener::CheckArgumentClass(trx::Object* argument, const trx::Class* expected)
{
    // Null fits whatever class is expected.
    if (argument == nullptr || trx::IsSubclassOf(argument->GetClass(), expected))
        return;
    const std::string text = "The argument of type " + argument->GetClass()->FullName() + " does not fit the listener's argument type " + expected->FullName() + ".";
    trx::RaiseArgumentException(text.c_str());
}

DelegateListener* DelegateListener::Create(trx::Object* target, const trx::Method* method)
{
    // Checked before anything is allocated, so a null target or method raises before a delegate is
    // created for it.
    CheckTargetAndMethod(target, method);
    DelegateListener* listener = trx::New<DelegateListener>();
    trx::EventAdd(&listener->m_Delegate, trx::CreateDelegate<ScriptAction>(target, method));
    return listener;
}

// Unlike Create, this tests nothing. Invoke and Find both allow for a null m_Delegate.
DelegateListener* DelegateListener::FromAction(ScriptAction* action)
{
    DelegateListener* listener = trx::New<DelegateListener>();
    trx::EventAdd(&listener->m_Delegate, action);
    return listener;
}

void DelegateListener::Invoke(trx::Array<trx::Object*>* /*args*/)
{
    // Read once into a local, so the delegate that is tested is the one that is called. The
    // arguments are ignored because a ScriptAction takes none. A listener whose target has been
    // destroyed stays in the list and is skipped.
    trx::Delegate* action = m_Delegate;
    if (action != nullptr && IsTargetAlive(action))
        action->Invoke();
}

bool DelegateListener::Find(trx::Object* target, const trx::Method* method)
{
    // Matches by identity of target and method, so the caller need not hold the delegate that was
    // added.
    return m_Delegate != nullptr && m_Delegate->m_target == target && m_Delegate->m_method == method;
}

bool DelegateListener::KeepsNoArgument()
{
    // Compares the exact class, since a class derived from this one may take arguments and hold on
    // to them. InvokeWithOwnBoxes uses the answer to skip copying boxes.
    return GetClass() == trx::ClassOf<DelegateListener>();
}

// ---- ListenerInvocationList --------------------------------------------------

trx::List<InvokableListener*>* ListenerInvocationList::Made(trx::List<InvokableListener*>*& list)
{
    // The list is taken by reference to the pointer, so a newly made list is stored in the
    // caller's field.
    if (list == nullptr)
        list = trx::New<trx::List<InvokableListener*>>();
    return list;
}

void ListenerInvocationList::AddPersistentListener(InvokableListener* listener)
{
    Made(m_PersistentCalls)->Add(listener);
    // The snapshot is not touched here. A listener added during an invocation joins at the next
    // rebuild, not in the pass under way, unless a nested invocation rebuilds the snapshot first.
    m_NeedsUpdate = true;
}

void ListenerInvocationList::AddRuntimeListener(InvokableListener* listener)
{
    Made(m_RuntimeCalls)->Add(listener);
    m_NeedsUpdate = true;
}

void ListenerInvocationList::RemoveRuntimeListener(trx::Object* target, const trx::Method* method)
{
    trx::List<InvokableListener*>* runtime = Made(m_RuntimeCalls);
    // Runs backwards so that RemoveAt doesn't shift entries still to be visited. All matches go:
    // removing A from [A, B, A] drops index 2, keeps 1, drops 0 and leaves [B].
    for (int32_t i = runtime->get_Count() - 1; i >= 0; --i)
    {
        InvokableListener* listener = runtime->get_Item(i);
        if (listener != nullptr && listener->Find(target, method))
            runtime->RemoveAt(i);
    }
    // Set even if nothing matched, which costs one needless rebuild and changes no result.
    m_NeedsUpdate = true;
}

void ListenerInvocationList::ClearPersistent()
{
    // Runtime listeners are kept: they come from code and could not be rebuilt from stored data.
    Made(m_PersistentCalls)->Clear();
    m_NeedsUpdate = true;
}

// ownBoxes holds the boxes the caller made for its value arguments, by position. A listener that
// might keep an argument is given a copy in place of such a box, so the caller's box doesn't end
// up in its hands.
void ListenerInvocationList::InvokeWithOwnBoxes(trx::Array<trx::Object*>* args, trx::Object* const* ownBoxes, size_t boxCount)
{
    trx::List<InvokableListener*>* executing = Made(m_ExecutingCalls);
    if (m_NeedsUpdate)
    {
        // Stored listeners come before runtime ones, and this fixes the call order. The flag is
        // cleared before the calls begin, so a change made by a listener sets it again and is seen
        // by the next invocation.
        executing->Clear();
        executing->AddRange(Made(m_PersistentCalls));
        executing->AddRange(Made(m_RuntimeCalls));
        m_NeedsUpdate = false;
    }
    // By index over the snapshot: a listener that invokes this event again
    // after a change rebuilds it in place and the pass goes on over that.
    for (int32_t i = 0; i < executing->get_Count(); ++i)
    {
        InvokableListener* listener = executing->get_Item(i);
        // Copying is put off until the first listener that may keep an argument. If the list holds
        // only plain DelegateListeners, no box is copied.
        if (boxCount != 0 && args != nullptr && listener != nullptr && !listener->KeepsNoArgument())
            for (size_t k = 0; k < boxCount && int64_t(k) < args->Length(); ++k)
            {
                trx::Object* box = ownBoxes[k];
                // Once a slot holds the copy it no longer equals the caller's box, so later
                // listeners in the pass share that copy. A slot that holds something else is left
                // alone.
                if (box != nullptr && (*args)[int64_t(k)] == box)
                    (*args)[int64_t(k)] = trx::BoxValue(box->GetClass(), trx::UnboxValue(box));
            }
        listener->Invoke(args);
    }
}

// ---- ScriptEventBase -------------------------------------------------------

void ScriptEventBase::Construct()
{
    // Starts dirty so that the first invocation turns the stored listeners into callable ones.
    m_CallsDirty = true;
    m_Calls = trx::New<ListenerInvocationList>();
    m_PersistentCalls = trx::New<PersistentListenerGroup>();
    m_PersistentCalls->Construct();
    // GetClass gives the actual class of the object, so a derived event records its own name and
    // not that of this base.
    m_TypeName = trx::String::FromUtf8(trx::AssemblyQualifiedName(GetClass()));
}

ListenerInvocationList* ScriptEventBase::Calls()
{
    if (m_Calls == nullptr)
        m_Calls = trx::New<ListenerInvocationList>();
    return m_Calls;
}

PersistentListenerGroup* ScriptEventBase::PersistentCalls()
{
    // Construct is not called on this group; its Listeners method makes the list when it is first
    // needed.
    if (m_PersistentCalls == nullptr)
        m_PersistentCalls = trx::New<PersistentListenerGroup>();
    return m_PersistentCalls;
}

void ScriptEventBase::RemoveListenerInfo(trx::Object* target, trx::MethodInfo* method)
{
    RemoveListenerFor(target, method != nullptr ? method->method : nullptr);
}

void ScriptEventBase::OnAfterDeserialize()
{
    // The stored listeners may have just been replaced, so those built from the earlier ones are
    // dropped. The type name is then written again from the actual class, overriding what was
    // loaded.
    MarkPersistentListenersDirty();
    m_TypeName = trx::String::FromUtf8(trx::AssemblyQualifiedName(GetClass()));
}

void ScriptEventBase::MarkPersistentListenersDirty()
{
    // Clearing has to go with setting the flag, because the rebuild appends. Runtime listeners
    // survive both.
    Calls()->ClearPersistent();
    m_CallsDirty = true;
}

void ScriptEventBase::RebuildPersistentListenersIfDirty()
{
    if (!m_CallsDirty)
        return;
    // Method lookups and warnings about missing methods happen here, so they are paid for once per
    // rebuild and not on each invocation.
    PersistentCalls()->Initialize(Calls(), this);
    m_CallsDirty = false;
}

void ScriptEventBase::InvokeWithArguments(trx::Array<trx::Object*>* args)
{
    // Must come before the call, since the snapshot is merged from the lists that this fills.
    RebuildPersistentListenersIfDirty();
    Calls()->Invoke(args);
}

const trx::Class* ScriptEventBase::ResolveArgumentType(trx::String* typeName)
{
    // The result is the engine's base Object class if the name is empty or can't be resolved, so
    // callers can use it without a null test.
    const trx::Class* fallback = trx::ClassOf<NorvaEngine::Object>();
    if (IsEmpty(typeName))
        return fallback;
    const std::string name = trx::ToUtf8(typeName);
    // No comma means no assembly part, so the engine's assembly is tried first and the bare name
    // second. A name with a comma is looked up just as it stands.
    if (name.find(',') == std::string::npos)
    {
        if (const trx::Class* klass = trx::FindClassByQualifiedName(name + kEngineAssemblySuffix))
            return klass;
    }
    if (const trx::Class* klass = trx::FindClassByQualifiedName(name))
        return klass;
    return fallback;
}

const trx::Method* ScriptEventBase::FindPersistentMethod(PersistentListener* listener)
{
    // The type is resolved whatever the mode is, but FindMethod uses it for kListenerObject alone.
    const trx::Class* argumentType = trx::ClassOf<NorvaEngine::Object>();
    if (listener->arguments != nullptr)
        argumentType = ResolveArgumentType(listener->arguments->objectArgumentAssemblyTypeName);
    return FindMethod(listener->methodName, listener->instance, listener->mode, argumentType);
}

const trx::Method* ScriptEventBase::FindMethod(trx::String* name, trx::Object* target, int32_t mode, const trx::Class* argumentType)
{
    const trx::Class* type = nullptr;
    // Turns the mode into a parameter list: none for kListenerVoid, one fixed type for the stored
    // value modes, and the event's own choice for kListenerEventDefined. An unknown mode finds
    // nothing.
    switch (mode)
    {
    case kListenerEventDefined: return FindEventMethod(name, target);
    case kListenerVoid: return FindListenerMethod(target, name, nullptr, 0);
    case kListenerObject: type = argumentType != nullptr ? argumentType : trx::ClassOf<NorvaEngine::Object>(); break;
    case kListenerInt: type = trx::ClassOf<int32_t>(); break;
    case kListenerFloat: type = trx::ClassOf<float>(); break;
    case kListenerString: type = trx::ClassOf<trx::String>(); break;
    case kListenerBool: type = trx::ClassOf<bool>(); break;
    default: return nullptr;
    }
    // The address of the local serves as an array of one and need only last for this call.
    return FindListenerMethod(target, name, &type, 1);
}

const trx::Method* ScriptEventBase::FindListenerMethod(trx::Object* target, trx::String* name, const trx::Class* const* types, size_t count)
{
    if (target == nullptr)
        trx::RaiseNullReferenceException();
    const std::string methodName = trx::ToUtf8(name);
    // With a count of 0, types may be null: both ends of the range are then equal and the vector
    // is empty, which asks for a method without parameters.
    const std::vector<const trx::Class*> wanted(types, types + count);
    constexpr int32_t kFlags = trx::kBindingInstance | trx::kBindingPublic | trx::kBindingNonPublic | trx::kBindingDeclaredOnly;
    // Class by class below the root class, so a method of the root class
    // itself is never used, and a base's private methods are seen too.
    for (const trx::Class* klass = target->GetClass(); klass != nullptr && klass != trx::ClassOf<trx::Object>(); klass = klass->parent)
    {
        bool ambiguous = false;
        const trx::Method* method = trx::FindMethodByBinding(klass, methodName, kFlags, &wanted, &ambiguous);
        // Each lookup covers only what this class declares, so a miss moves on to its parent.
        if (method == nullptr)
            continue;
        // The binder's match is accepted only if each parameter and its wanted type are both
        // primitive or both not. Wanting int32 and finding a parameter of class Object is refused,
        // and the search goes on in the parent class. Without parameters there is nothing to
        // disagree.
        bool agrees = true;
        for (size_t i = 0; i < method->parameters.size() && i < count; ++i)
            agrees = agrees && IsPrimitive(method->parameters[i]->klass) == IsPrimitive(types[i]);
        if (agrees)
            return method;
    }
    return nullptr;
}

trx::String* ScriptEventBase::ToString()
{
    // The full name appears twice, separated by a space.
    const std::string name = GetClass()->FullName();
    return trx::String::FromUtf8(name + " " + name);
}

// ---- ScriptEvent -------------------------------------------------------------

ScriptEvent* ScriptEvent::New()
{
    ScriptEvent* event = trx::New<ScriptEvent>();
    // Construct is called explicitly; it sets the dirty flag that makes the first invocation build
    // the stored listeners.
    event->Construct();
    return event;
}

void ScriptEvent::Construct()
{
    // An empty array has no element to change, so one can serve all invocations of this event.
    m_InvokeArray = trx::Array<trx::Object*>::New(0);
    ScriptEventBase::Construct();
}

void ScriptEvent::AddListener(ScriptAction* action)
{
    AddRuntimeListener(DelegateListener::FromAction(action));
}

void ScriptEvent::RemoveListener(ScriptAction* action)
{
    // Removal goes by target and method, so a different ScriptAction made for the same pair works
    // too. A null action is ignored.
    if (action != nullptr)
        RemoveListenerFor(action->m_target, action->m_method);
}

void ScriptEvent::Invoke()
{
    // Covers an event on which Construct has not run; m_InvokeArray is not among the stored
    // fields.
    if (m_InvokeArray == nullptr)
        m_InvokeArray = trx::Array<trx::Object*>::New(0);
    InvokeWithArguments(m_InvokeArray);
}

const trx::Method* ScriptEvent::FindEventMethod(trx::String* name, trx::Object* target)
{
    // The event passes no arguments, so this is the same lookup as for kListenerVoid.
    return FindListenerMethod(target, name, nullptr, 0);
}

InvokableListener* ScriptEvent::CreateDelegateListener(trx::Object* target, const trx::Method* method)
{
    return DelegateListener::Create(target, method);
}

// ---- generic families ----------------------------------------------------------

namespace detail
{
void RaiseArgumentCount()
{
    trx::RaiseArgumentException(kArgumentCountText);
}

const char* GenericName(int family, int arity)
{
    // Rows follow the values of the kFamily constants and columns are arity minus 1, so arity must
    // be 1 to 4. Family 2 with arity 3 reads the third name of the third row. A cached listener
    // holds one argument, hence the same name across its row.
    static const char* const kNames[][4] = {
        {"ScriptAction`1", "ScriptAction`2", "ScriptAction`3", "ScriptAction`4"},
        {"DelegateListener`1", "DelegateListener`2", "DelegateListener`3", "DelegateListener`4"},
        {"ScriptEvent`1", "ScriptEvent`2", "ScriptEvent`3", "ScriptEvent`4"},
        {"CachedArgumentListener`1", "CachedArgumentListener`1", "CachedArgumentListener`1", "CachedArgumentListener`1"},
    };
    return kNames[family][arity - 1];
}

// Expands to one assignment per index: index 0 receives the definition for arity 1, index 3 the
// one for arity 4.
template<int Family, int... Arity>
void CollectDefinitions(trx::Class** into, std::integer_sequence<int, Arity...>)
{
    ((into[Arity] = trx::ClassOf<ScriptEventDefinition<Family, Arity + 1>>()), ...);
}

trx::Class* GenericDefinition(int family, int arity)
{
    // Filled once, on the first call, as C++ guarantees for a local static. The table is static as
    // well, so the pointer stays valid after the lambda returns.
    static trx::Class* const* const kDefinitions = []() {
        static trx::Class* table[4][4] = {};
        CollectDefinitions<kFamilyScriptAction>(table[kFamilyScriptAction], std::make_integer_sequence<int, 4>());
        CollectDefinitions<kFamilyDelegateListener>(table[kFamilyDelegateListener], std::make_integer_sequence<int, 4>());
        CollectDefinitions<kFamilyScriptEvent>(table[kFamilyScriptEvent], std::make_integer_sequence<int, 4>());
        // Only arity 1 is filled in; the other three entries of this row stay null.
        CollectDefinitions<kFamilyCachedArgumentListener>(table[kFamilyCachedArgumentListener], std::make_integer_sequence<int, 1>());
        return &table[0][0];
    }();
    // Reads the 4 by 4 table as a flat array: family 2 with arity 3 gives 2 * 4 + 3 - 1 = 10.
    return kDefinitions[family * 4 + arity - 1];
}
} // namespace detail

namespace
{
template<int Family>
void RegisterDefinitions(int arities)
{
    // The count must not exceed the entries filled in for the family, which is 4, or 1 for cached
    // listeners.
    for (int arity = 1; arity <= arities; ++arity)
        trx::RegisterGenericDefinition(kScriptEventImage, "NorvaEngine", detail::GenericName(Family, arity), detail::GenericDefinition(Family, arity));
}

// Naming an instance's class describes it: the instances the system uses
// exist from start-up on.
template<class... T>
void Describe()
{
    (void(trx::ClassOf<T>()), ...);
}
} // namespace

void RegisterScriptEventApi()
{
    using trx::RegisterClass;
    // Put on the private fields that belong to the saved data. Fields registered without it are
    // working state.
    const trx::AttributeUse stored(trx::ClassOf<SerializeField>());
    RegisterClass<ListenerArguments>(kScriptEventImage, "NorvaEngine.Events", "ListenerArguments")
        .Flags(trx::kTypeSerializable)
        .Implements<ISerializationCallbackReceiver>()
        .Field("objectArgument", &ListenerArguments::objectArgument, trx::kFieldPrivate, {stored})
        .Field("objectArgumentAssemblyTypeName", &ListenerArguments::objectArgumentAssemblyTypeName, trx::kFieldPrivate, {stored})
        .Field("intArgument", &ListenerArguments::intArgument, trx::kFieldPrivate, {stored})
        .Field("floatArgument", &ListenerArguments::floatArgument, trx::kFieldPrivate, {stored})
        .Field("stringArgument", &ListenerArguments::stringArgument, trx::kFieldPrivate, {stored})
        .Field("boolArgument", &ListenerArguments::boolArgument, trx::kFieldPrivate, {stored})
        .Method("get_objectArgument", &ListenerArguments::get_objectArgument)
        .Method("get_objectArgumentAssemblyTypeName", &ListenerArguments::get_objectArgumentAssemblyTypeName)
        .Method("get_intArgument", &ListenerArguments::get_intArgument)
        .Method("get_floatArgument", &ListenerArguments::get_floatArgument)
        .Method("get_stringArgument", &ListenerArguments::get_stringArgument)
        .Method("get_boolArgument", &ListenerArguments::get_boolArgument)
        .Method("OnBeforeSerialize", &ListenerArguments::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &ListenerArguments::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual);
    // m_CallState carries two more attributes that name "enabled" and "m_Enabled" as former names
    // of the saved field.
    RegisterClass<PersistentListener>(kScriptEventImage, "NorvaEngine.Events", "PersistentListener")
        .Flags(trx::kTypeSerializable)
        .Field("instance", &PersistentListener::instance, trx::kFieldPrivate, {stored})
        .Field("methodName", &PersistentListener::methodName, trx::kFieldPrivate, {stored})
        .Field("mode", &PersistentListener::mode, trx::kFieldPrivate, {stored})
        .Field("arguments", &PersistentListener::arguments, trx::kFieldPrivate, {stored})
        .Field("m_CallState", &PersistentListener::m_CallState, trx::kFieldPrivate,
               {stored, trx::AttributeWith<FormerlySerializedAsAttribute>([]() -> trx::Object* { return FormerlySerializedAsAttribute::Make("enabled"); }),
                trx::AttributeWith<FormerlySerializedAsAttribute>([]() -> trx::Object* { return FormerlySerializedAsAttribute::Make("m_Enabled"); })})
        .Constructor(&PersistentListener::Construct)
        .Method("get_target", &PersistentListener::get_target)
        .Method("get_methodName", &PersistentListener::get_methodName)
        .Method("get_mode", &PersistentListener::get_mode)
        .Method("get_arguments", &PersistentListener::get_arguments)
        .Method("IsValid", &PersistentListener::IsValid);
    RegisterClass<PersistentListenerGroup>(kScriptEventImage, "NorvaEngine.Events", "PersistentListenerGroup")
        .Flags(trx::kTypeSerializable)
        .Field("m_Listeners", &PersistentListenerGroup::m_Listeners, trx::kFieldPrivate, {stored})
        .Constructor(&PersistentListenerGroup::Construct);
    RegisterClass<InvokableListener>(kScriptEventImage, "NorvaEngine.Events", "InvokableListener")
        .Method("Invoke", &InvokableListener::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<ScriptAction>(kScriptEventImage, "NorvaEngine.Events", "ScriptAction")
        .Parent<trx::MulticastDelegate>()
        .Flags(trx::kTypeSealed)
        .Method("Invoke", &trx::TypedDelegate<void()>::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<DelegateListener>(kScriptEventImage, "NorvaEngine.Events", "DelegateListener")
        .Parent<InvokableListener>()
        .Field("m_Delegate", &DelegateListener::m_Delegate, trx::kFieldPrivate)
        .Method("Invoke", &DelegateListener::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    // None of these lists is marked as stored: the persistent one is rebuilt from
    // PersistentListenerGroup, and the executing one from the other two.
    RegisterClass<ListenerInvocationList>(kScriptEventImage, "NorvaEngine.Events", "ListenerInvocationList")
        .Field("m_PersistentCalls", &ListenerInvocationList::m_PersistentCalls, trx::kFieldPrivate)
        .Field("m_RuntimeCalls", &ListenerInvocationList::m_RuntimeCalls, trx::kFieldPrivate)
        .Field("m_ExecutingCalls", &ListenerInvocationList::m_ExecutingCalls, trx::kFieldPrivate)
        .Field("m_NeedsUpdate", &ListenerInvocationList::m_NeedsUpdate, trx::kFieldPrivate)
        .Method("AddPersistentListener", &ListenerInvocationList::AddPersistentListener)
        .Method("AddRuntimeListener", &ListenerInvocationList::AddRuntimeListener)
        .Method("ClearPersistent", &ListenerInvocationList::ClearPersistent)
        .Method("Invoke", &ListenerInvocationList::Invoke);
    // The C++ member m_PersistentCalls is registered as "m_PersistentListeners". Saved data goes
    // by the registered name, so changing that string would cut existing data off from the field.
    RegisterClass<ScriptEventBase>(kScriptEventImage, "NorvaEngine.Events", "ScriptEventBase")
        .Flags(trx::kTypeSerializable)
        .Implements<ISerializationCallbackReceiver>()
        .Field("m_Calls", &ScriptEventBase::m_Calls, trx::kFieldPrivate)
        .Field("m_PersistentListeners", &ScriptEventBase::m_PersistentCalls, trx::kFieldPrivate, {stored})
        .Field("m_TypeName", &ScriptEventBase::m_TypeName, trx::kFieldPrivate, {stored})
        .Field("m_CallsDirty", &ScriptEventBase::m_CallsDirty, trx::kFieldPrivate)
        .Constructor(&ScriptEventBase::Construct)
        .Method("AddRuntimeListener", &ScriptEventBase::AddRuntimeListener)
        .Method("RemoveListener", &ScriptEventBase::RemoveListenerInfo)
        .Method("OnBeforeSerialize", &ScriptEventBase::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &ScriptEventBase::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("MarkPersistentListenersDirty", &ScriptEventBase::MarkPersistentListenersDirty)
        .Method("RebuildPersistentListenersIfDirty", &ScriptEventBase::RebuildPersistentListenersIfDirty)
        .Method("ToString", &ScriptEventBase::ToString, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<ScriptEvent>(kScriptEventImage, "NorvaEngine.Events", "ScriptEvent")
        .Parent<ScriptEventBase>()
        .Flags(trx::kTypeSerializable)
        .Field("m_InvokeArray", &ScriptEvent::m_InvokeArray, trx::kFieldPrivate)
        .Constructor(&ScriptEvent::Construct)
        .Method("AddListener", &ScriptEvent::AddListener)
        .Method("RemoveListener", &ScriptEvent::RemoveListener)
        .Method("Invoke", &ScriptEvent::Invoke);

    // These counts match the entries that GenericDefinition fills in for each family.
    RegisterDefinitions<kFamilyScriptAction>(4);
    RegisterDefinitions<kFamilyDelegateListener>(4);
    RegisterDefinitions<kFamilyScriptEvent>(4);
    RegisterDefinitions<kFamilyCachedArgumentListener>(1);
    using Ref = trx::Object*;
    // Ref stands for reference arguments in general, so classes don't each need an instance. The
    // event, action and delegate listener lists name the same nine signatures and should be
    // extended together, since an event works with the action and listener of its own signature.
    Describe<ScriptEventOf<bool>, ScriptEventOf<int32_t>, ScriptEventOf<Ref>, ScriptEventOf<float>, ScriptEventOf<Color>, ScriptEventOf<Vector2>,
             ScriptEventOf<Ref, Ref>, ScriptEventOf<Ref, Ref, Ref>, ScriptEventOf<Ref, Ref, Ref, Ref>>();
    Describe<ScriptActionOf<bool>, ScriptActionOf<int32_t>, ScriptActionOf<Ref>, ScriptActionOf<float>, ScriptActionOf<Color>, ScriptActionOf<Vector2>,
             ScriptActionOf<Ref, Ref>, ScriptActionOf<Ref, Ref, Ref>, ScriptActionOf<Ref, Ref, Ref, Ref>>();
    Describe<DelegateListenerOf<bool>, DelegateListenerOf<int32_t>, DelegateListenerOf<Ref>, DelegateListenerOf<float>, DelegateListenerOf<Color>,
             DelegateListenerOf<Vector2>, DelegateListenerOf<Ref, Ref>, DelegateListenerOf<Ref, Ref, Ref>, DelegateListenerOf<Ref, Ref, Ref, Ref>>();
    // These four are the types that CreateRuntimeListener passes to MakeCached; strings and engine
    // objects both use Ref.
    Describe<CachedArgumentListener<bool>, CachedArgumentListener<int32_t>, CachedArgumentListener<float>, CachedArgumentListener<Ref>>();
}
} // namespace NorvaEngine
