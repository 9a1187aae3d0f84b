// Native bodies of NorvaEngine.GameObject and NorvaEngine.Component: creating
// game objects and adding components, the component searches, activity,
// layer and tag, and finding game objects by name and tag.
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/GameObjectCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/LazyScriptCache.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/QueuedSendMessage.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
// The direction has an effect only in a recursive search; otherwise Walk returns before it looks
// at it.
enum SearchDirection : int32_t
{
    kSearchDownward = 0,
    kSearchUpward = 1,
};

// One request of the general component search.
struct ComponentSearch
{
    // The defaults describe a search of this object alone that returns all matches in a new array
    // of the base component class. includeInactive has no bearing on gameObject itself, which Walk
    // searches before any activity test. With single set, the first match is returned and
    // resultList is not filled.
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr type = nullptr;
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    int32_t direction = kSearchDownward;
    bool useSearchTypeAsElementType = false;
};

// The kind selects the test in Matches, because engine types are compared through native type
// records and the other two through managed classes.
enum SearchKind
{
    kSearchEngineType = 0,
    kSearchScriptClass = 1,
    kSearchInterface = 2,
};

// The requested type, resolved once before the walk so that the class lookups are not repeated for
// each component. nativeType is set only for kSearchEngineType; the other kinds carry null there
// and use klass.
struct SearchClass
{
    SearchKind kind;
    ScriptingClassPtr klass;
    const TypeRecord* nativeType;
};

SearchClass ClassifySearchType(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = GetClassFromSystemType(type);
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    const ManagedManager* manager = GetManagedManager();
    // Engine types are tested first, and what is neither an engine type nor an interface counts as
    // a script class. Without a manager the native lookup is skipped, and the type can only be
    // classed as an interface or a script class.
    if (const TypeRecord* native = manager != nullptr ? manager->FindNativeTypeOfClass(klass) : nullptr)
        return {kSearchEngineType, klass, native};
    if (IsManagedInterface(klass))
        return {kSearchInterface, klass, nullptr};
    return {kSearchScriptClass, klass, nullptr};
}

bool Matches(const SearchClass& search, Norva::Component& component)
{
    switch (search.kind)
    {
    case kSearchEngineType: return component.IsDerivedFrom(search.nativeType);
    case kSearchScriptClass:
        // The null test comes before the subclass test because a script component may have no
        // class, and such a component matches no script search.
        return component.GetTypeRecord() == TypeOf<ManagedBehaviour>() && static_cast<ManagedBehaviour&>(component).GetClass() != nullptr &&
               IsManagedSubclassOf(static_cast<ManagedBehaviour&>(component).GetClass(), search.klass);
    case kSearchInterface:
    {
        // An interface can be implemented by a script or by the managed class of an engine
        // component. A script component is judged by its own script class, any other by the
        // nearest managed class of its native type.
        ScriptingClassPtr klass = component.Is<ManagedBehaviour>() ? static_cast<ManagedBehaviour&>(component).GetClass()
                                                                   : GetNearestManagedClass(component.GetTypeRecord());
        return klass != nullptr && IsManagedSubclassOf(klass, search.klass);
    }
    }
    return false;
}

// Collects into found; true when a single search may stop.
bool SearchGameObject(const ComponentSearch& request, const SearchClass& search, GameObject& gameObject, dynamic_array<Norva::Component*>& found)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (!Matches(search, component))
            continue;
        // Space is reserved at the first match only, so a search that finds nothing never grows
        // the list.
        if (found.empty())
            found.reserve(10);
        found.push_back(&component);
        if (request.single)
            return true;
    }
    return false;
}

// Searches the start object and then, for a recursive request, its parents or its descendants,
// adding matches to found in the order visited. The start object is searched even when inactive. A
// true result from SearchGameObject ends the walk, which happens only for a single search.
void Walk(const ComponentSearch& request, const SearchClass& search, dynamic_array<Norva::Component*>& found)
{
    GameObject& start = *request.gameObject;
    if (SearchGameObject(request, search, start, found) || !request.recursive)
        return;
    Transform* transform = start.GetTransform();
    if (request.direction == kSearchUpward)
    {
        // The start object was searched whatever its activity; its parents
        // only when active or asked for.
        for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
        {
            GameObject* gameObject = parent->GetGameObjectPtr();
            // An inactive parent is skipped but the climb goes on, so a match further up can still
            // be found.
            if (gameObject == nullptr || (!request.includeInactive && !gameObject->IsActiveInHierarchy()))
                continue;
            if (SearchGameObject(request, search, *gameObject, found))
                return;
        }
        return;
    }
    // Depth first in child order, without recursion: deep hierarchies are
    // data. Scripts search every frame, so the list is scratch memory.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    auto pushChildren = [&](Transform* parent) {
        if (parent == nullptr)
            return;
        // Children are pushed last to first because the list is popped from its end. With children
        // A and B, B is pushed and then A; A is popped first, and its own children land above B,
        // so the whole of A's branch is searched before B.
        for (size_t i = parent->GetChildrenCount(); i-- > 0;)
            pending.push_back(&parent->GetChild(i));
    };
    pushChildren(transform);
    while (!pending.empty())
    {
        Transform* child = pending.back();
        pending.pop_back();
        GameObject* gameObject = child->GetGameObjectPtr();
        // Skipping here also leaves out everything below, since the children are pushed only
        // further down. That is why the object's own flag is enough: a descendant is reached only
        // through objects that passed this test. The start object is not tested, so its active
        // children are searched even if it is inactive itself.
        if (gameObject == nullptr || (!request.includeInactive && !gameObject->IsSelfActive()))
            continue;
        if (SearchGameObject(request, search, *gameObject, found))
            return;
        pushChildren(child);
    }
}

// Returns a reference into the managed object's own memory, found by field name. The name must be
// that of an int32 field of the object's class; callers here use the reference at once and do not
// keep it.
int32_t& IntField(ScriptingObjectPtr object, const char* name)
{
    const trx::Field* field = FindManagedField(GetManagedObjectClass(object), name);
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + GetManagedFieldOffset(field));
}

// Writes the matches directly into the internals of a generic list instead of calling its methods.
// It relies on the list's item array and on its _size and _version fields, and all three have to
// be left in agreement.
void FillResultList(ScriptingObjectPtr list, ScriptingClassPtr, const dynamic_array<Norva::Component*>& found)
{
    const trx::Field* itemsField = GetListItemsField(GetManagedObjectClass(list));
    // The element class comes from the list itself, so a new array has the type the list expects.
    // Value types are refused because the slots are about to receive object references.
    ScriptingClassPtr itemClass = itemsField != nullptr ? GetManagedTypeClassOrElementClass(GetManagedFieldType(itemsField)) : nullptr;
    if (itemClass == nullptr || IsManagedValueType(itemClass))
        RaiseArgumentException("The result list must be a list of components.");
    auto& items = *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + GetManagedFieldOffset(itemsField));
    const int64_t count = static_cast<int64_t>(found.size());
    // The present array is reused when it is long enough, which spares an allocation when a script
    // passes the same list again. With room for 8 and 3 matches it is kept; with 12 matches a new
    // array of exactly 12 takes its place.
    if (GetManagedArrayLength(items) < count)
        items = NewManagedArray(itemClass, count);
    for (int64_t i = 0; i < count; ++i)
        SetManagedArrayObject(items, i, GetManagedWrapper(found[static_cast<size_t>(i)]));
    // Slots past the matches are cleared so that the list does not keep components of an earlier
    // search reachable. With 3 matches in an array of 8, slots 3 to 7 become null.
    for (int64_t i = count; i < GetManagedArrayLength(items); ++i)
        SetManagedArrayObject(items, i, nullptr);
    IntField(list, "_size") = static_cast<int32_t>(count);
    // List enumerators compare this number to notice changes, so an enumeration begun before the
    // search fails instead of reading the replaced items.
    IntField(list, "_version") += 1;
}

// The shared end of the type-based searches. It returns one wrapper or null for a single search,
// null after filling a given list, and otherwise a new array, which has length 0 when nothing
// matched.
ScriptingObjectPtr FindComponentsInHierarchy(const ComponentSearch& request)
{
    const SearchClass search = ClassifySearchType(request.type);
    // The list is checked before the walk and before anything is written, as FillResultList goes
    // on to treat the object's memory as that of a generic list.
    if (request.resultList != nullptr && !IsGenericListClass(GetManagedObjectClass(request.resultList)))
        RaiseArgumentException("The result list must be a list of components.");
    dynamic_array<Norva::Component*> found(kMemTempAlloc);
    Walk(request, search, found);
    if (request.single)
        return found.empty() ? nullptr : GetManagedWrapper(found[0]);
    if (request.resultList != nullptr)
    {
        FillResultList(request.resultList, search.klass, found);
        return nullptr;
    }
    // With the flag set the array has the type that was asked for, so a generic caller can use it
    // as that type; without it the array is one of the base component class.
    ScriptingClassPtr elementClass = request.useSearchTypeAsElementType ? search.klass : GetCoreScriptingClasses().component;
    ScriptingArrayPtr array = NewManagedArray(elementClass, static_cast<int64_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayObject(array, static_cast<int64_t>(i), GetManagedWrapper(found[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr WrapperOfTransform(GameObject& gameObject)
{
    // Relies on the transform being the component at index 0. Code that reorders components must
    // keep it there; a game object without components gives null.
    return gameObject.GetComponentCount() > 0 ? GetManagedWrapper(&gameObject.GetComponentAtIndex(0)) : nullptr;
}

GameObject& GameObjectOfComponent(ScriptingObjectPtr self)
{
    // A component can exist without a game object, and that case raises the null reference
    // exception in the same way for the callers below.
    GameObject* gameObject = NativeObjectOrThrow<Norva::Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return *gameObject;
}

// Below a Transform, one path element at a time; ".." steps to the parent.
Transform* ResolvePathBelow(Transform* transform, const std::vector<std::string_view>& elements, size_t first)
{
    // The loop ends as soon as a step leads nowhere, so ".." at a root or a name without a
    // matching child gives null for the whole path. When first is past the last element, the given
    // transform itself is the result.
    for (size_t e = first; e < elements.size() && transform != nullptr; ++e)
    {
        if (elements[e] == "..")
        {
            transform = transform->GetParent();
            continue;
        }
        Transform* next = nullptr;
        // The first child with the name is taken and there is no going back: if two children are
        // called "Arm" and only the second has a "Hand", "Arm/Hand" is not found from here.
        for (size_t i = 0; i < transform->GetChildrenCount() && next == nullptr; ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child != nullptr && elements[e] == child->GetName())
                next = &transform->GetChild(i);
        }
        transform = next;
    }
    return transform;
}

// Looks for an active game object that bears the first path element's name and follows the other
// elements down from it. A candidate whose path leads nowhere is passed over and the next one is
// tried.
GameObject* FindGameObjectByPath(const std::string& path)
{
    std::string_view rest(path);
    // A leading slash limits the first element to objects without a parent. It is removed before
    // splitting, so "/A/B" gives the elements "A" and "B", and "/" alone leaves nothing to look
    // for.
    const bool rootOnly = !rest.empty() && rest[0] == '/';
    if (rootOnly)
        rest.remove_prefix(1);
    if (rest.empty())
        return nullptr;
    std::vector<std::string_view> elements;
    for (size_t start = 0;;)
    {
        // The views point into path, which must outlive the elements. Empty parts are kept: "A//B"
        // gives "A", "" and "B", and the middle one matches only a child with an empty name.
        const size_t slash = rest.find('/', start);
        elements.push_back(rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    // Tagged objects are searched before untagged ones, so among several matches a tagged first
    // element wins.
    GameObjectListNode* lists[] = {GetActiveTaggedGameObjects(), GetActiveUntaggedGameObjects()};
    for (GameObjectListNode* sentinel : lists)
    {
        if (sentinel == nullptr)
            continue;
        // The lists are circular and begin at a sentinel that owns no game object, so the walk
        // starts behind it and ends on coming back to it.
        for (GameObjectListNode* node = sentinel->next; node != nullptr && node != sentinel; node = node->next)
        {
            GameObject* candidate = node->owner;
            if (candidate == nullptr || elements[0] != candidate->GetName())
                continue;
            Transform* transform = candidate->GetTransform();
            if (transform == nullptr || (rootOnly && transform->GetParent() != nullptr))
                continue;
            Transform* found = ResolvePathBelow(transform, elements, 1);
            GameObject* result = found != nullptr ? found->GetGameObjectPtr() : nullptr;
            // The first element came from an active list, but the object at the end of the path
            // may be inactive. It is tested separately, and the search goes on if it fails.
            if (result != nullptr && result->IsActiveInHierarchy())
                return result;
        }
    }
    return nullptr;
}

bool CompareTagOf(GameObject& gameObject, int32_t tag)
{
    // A negative number stands for an unknown tag and must be refused before the cast, where -1
    // would turn into 4294967295.
    return tag >= 0 && gameObject.GetTag() == static_cast<uint32_t>(tag);
}

// The first instance method of that name in the script's class or its
// bases, the most derived declaration winning; found once per class and name.
ScriptingMethodPtr FindMessageMethod(ScriptingClassPtr klass, const char* name)
{
    return LazyScriptCache::FindMethod(klass, name);
}

// Bit 2 of the engine's restriction word: game objects are being awakened.
constexpr uint32_t kRestrictionAwakening = 4;

// Each script component with an instance whose class has the method gets
// the call, in list order; a receiver that destroys the game object ends it.
// A method that returns an enumerator runs on as a coroutine of its
// component. A message nobody receives is dropped silently; the answer says
// whether a script had the method.
bool SendScriptMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    // Activity is tested once, on entry. A receiver that deactivates the game object does not stop
    // the calls to the scripts after it.
    if (!gameObject.IsActiveInHierarchy())
        return false;
    // Receivers may not be awake yet; the message still goes out.
    if ((IsImmediateDestructionDisabled() & kRestrictionAwakening) != 0)
        ErrorStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", gameObject.GetInstanceID());
    // Receivers are noted as IDs before the first call, because a called script may add, remove or
    // destroy components. Pointers or indices could go stale, while an ID is looked up again just
    // before its use; components added during the send are not called.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    dynamic_array<InstanceID> receivers(kMemTempAlloc);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<ManagedBehaviour>())
            receivers.push_back(component.GetInstanceID());
    }
    bool received = false;
    for (InstanceID id : receivers)
    {
        Object* object = FindObjectByInstanceID(id, true);
        if (object == nullptr || !object->Is<ManagedBehaviour>())
            continue;
        auto& behaviour = static_cast<ManagedBehaviour&>(*object);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        // The component may have lost its script instance or its game object since the list was
        // made, and it is then passed over.
        if (instance == nullptr || behaviour.GetGameObjectPtr() != &gameObject)
            continue;
        if (ScriptingMethodPtr method = FindMessageMethod(GetManagedObjectClass(instance), name))
        {
            // Set when the method is found, before the call, so the answer does not depend on how
            // the method itself ends.
            received = true;
            behaviour.CallMethodOrStartCoroutine(method, value);
        }
        // Both the ID and the address are checked, and this has to come before the next round,
        // which compares against gameObject again. The return value still reports receivers called
        // so far.
        if (!IsObjectStillRegistered(gameObjectID, &gameObject))
            return received;
    }
    return received;
}

void SendScriptMessageUpwards(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    // By ID: a receiver may destroy any of them.
    dynamic_array<InstanceID> chain(kMemTempAlloc);
    // The whole parent chain is collected before any script runs, so a receiver that moves an
    // object to another parent does not change who gets the message. An inactive owner is listed
    // too, but SendScriptMessage refuses it and the round goes on with the next one.
    for (Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        if (GameObject* owner = transform->GetGameObjectPtr())
            chain.push_back(owner->GetInstanceID());
    }
    for (InstanceID id : chain)
    {
        Object* object = FindObjectByInstanceID(id, true);
        if (object != nullptr && object->Is<GameObject>())
            SendScriptMessage(static_cast<GameObject&>(*object), name, value);
    }
}

// Depth first; each game object's children are taken after it ran, before
// they run, and an inactive child still passes the message on to its own.
void BroadcastScriptMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    // The pending list holds IDs, since a script may destroy an object that is still waiting; the
    // lookup then fails and its branch is left out. Unlike the upward send, children are read only
    // after their parent's scripts ran, so children added by those scripts are included.
    std::vector<InstanceID> pending(1, gameObject.GetInstanceID());
    while (!pending.empty())
    {
        const InstanceID id = pending.back();
        pending.pop_back();
        Object* object = FindObjectByInstanceID(id, true);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        auto& current = static_cast<GameObject&>(*object);
        SendScriptMessage(current, name, value);
        // The object may be gone after its own scripts ran, and its transform must not be read in
        // that case. Objects already on the list are still served.
        if (!IsObjectStillRegistered(id, &current))
            continue;
        Transform* transform = current.GetTransform();
        // Pushed in reverse so that the first child is popped first, as in Walk.
        for (size_t i = transform != nullptr ? transform->GetChildrenCount() : 0; i-- > 0;)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                pending.push_back(child->GetInstanceID());
        }
    }
}

enum class MessageDirection
{
    kSelf,
    kUpwards,
    kBroadcast,
};

// The common step for the SendMessage bindings: the name is converted once, and the UTF-8 copy
// lives in this function until all receivers have run. Callers check name for null first.
void SendMessageFrom(GameObject& gameObject, ScriptingStringPtr name, ScriptingObjectPtr value, MessageDirection direction)
{
    const std::string method = ManagedStringArg(name).ToUtf8();
    switch (direction)
    {
    case MessageDirection::kSelf: SendScriptMessage(gameObject, method.c_str(), value); break;
    case MessageDirection::kUpwards: SendScriptMessageUpwards(gameObject, method.c_str(), value); break;
    case MessageDirection::kBroadcast: BroadcastScriptMessage(gameObject, method.c_str(), value); break;
    }
}

// A native component class by its name, else a script class by its name or
// by the display name of a script component on the game object.
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const std::string& name)
{
    const TypeRecord* native = TypeRegistry::FindByName(name.c_str());
    // A type of that name that is not a component is ignored, and the name is then tried as a
    // script class. When the name does belong to a component type, the answer is final, even if
    // the object has no such component.
    if (native != nullptr && native->IsDerivedFrom(TypeOf<Norva::Component>()))
        return GetManagedWrapper(gameObject.QueryComponentByType(native));
    ScriptingClassPtr matchClass = FindScriptClassByName(name.c_str());
    if (matchClass == nullptr)
    {
        if (name.empty())
            return nullptr;
        // The name may be the display name of a script on this object. The loop runs to its end,
        // so if several components bear the name, the class of the last one is kept.
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Norva::Component& component = gameObject.GetComponentAtIndex(i);
            if (component.Is<ManagedBehaviour>() && name == static_cast<ManagedBehaviour&>(component).GetScriptClassName())
                matchClass = static_cast<ManagedBehaviour&>(component).GetClass();
        }
        if (matchClass == nullptr)
            return nullptr;
    }
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.Is<ManagedBehaviour>())
            continue;
        ScriptingObjectPtr instance = static_cast<ManagedBehaviour&>(component).GetInstance();
        // Compared as a subclass, so asking for a base class by name also finds a script derived
        // from it. The instance itself is returned, and components without one are passed over.
        if (instance != nullptr && IsManagedSubclassOf(GetManagedObjectClass(instance), matchClass))
            return instance;
    }
    return nullptr;
}

// A script class: bound to a script component; an engine class: the
// native component class of the same name.
Norva::Component* AddComponentOfClass(GameObject& gameObject, ScriptingClassPtr klass, std::string& error)
{
    // Script classes share one native component type, so klass has to go along to say which script
    // is meant. An engine class is identified by its class ID alone, and null is passed in that
    // place.
    ScriptingClassPtr managedBehaviour = GetCoreScriptingClasses().managedBehaviour;
    if (managedBehaviour != nullptr && IsManagedSubclassOf(klass, managedBehaviour))
        return AddComponentWithRequirements(gameObject, ClassID::ManagedBehaviour, klass, &error);
    const TypeRecord* native = TypeRegistry::FindByName(GetManagedClassName(klass));
    // The name alone is not enough: a user class may be called the same as an engine type. The
    // managed class registered for the native type must be klass itself, otherwise the request is
    // refused with a warning and error stays empty.
    if (native == nullptr || GetNearestManagedClass(native) != klass)
    {
        WarningStringObject(Format("AddComponent asking for \"%s\" which is not a Norva engine type.", GetManagedClassName(klass)), gameObject.GetInstanceID());
        return nullptr;
    }
    return AddComponentWithRequirements(gameObject, native->classID, nullptr, &error);
}
} // namespace

void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ScriptingClassPtr gameObjectClass = GetManagedClassOfNativeType(TypeOf<GameObject>());
    if (self == nullptr || gameObjectClass == nullptr || !IsManagedSubclassOf(GetManagedObjectClass(self), gameObjectClass))
        RaiseArgumentException("Only a NorvaEngine.GameObject can be given a new game object.");
    // A managed object mirrors one engine object for its whole life.
    if (GetNativeObject(self) != nullptr)
        RaiseInvalidOperationException("This GameObject already has its engine object.");
    const ManagedStringArg text(name);
    // The temporary UTF-8 string lives until the end of this full statement, so its pointer is
    // valid during the call but could not be stored and used on a later line. A null name is
    // passed on as null, distinct from an empty one.
    GameObject* gameObject = CreateGameObjectWithName(text.IsNull() ? nullptr : text.ToUtf8().c_str());
    // Ties the script object that is being constructed to the new engine object, so later calls on
    // self find it through GetNativeObject.
    LinkManagedWrapper(self, gameObject);
}

ScriptingObjectPtr GameObject_CUSTOM_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& gameObject = NativeObjectOrThrow<GameObject>(self);
    const InstanceID id = gameObject.GetInstanceID();
    ScriptingClassPtr klass = GetClassFromSystemType(type);
    if (klass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", id);
        return nullptr;
    }
    // Only the base class itself is refused; classes derived from it go on to AddComponentOfClass.
    if (klass == GetCoreScriptingClasses().managedBehaviour)
    {
        ErrorStringObject("AddComponent with ManagedBehaviour is not allowed. Create a class that derives from ManagedBehaviour and add it instead.", id);
        return nullptr;
    }
    // A script component runs a listed script: one is made for a class that has none.
    ScriptingClassPtr behaviourClass = GetCoreScriptingClasses().managedBehaviour;
    if (behaviourClass != nullptr && IsManagedSubclassOf(klass, behaviourClass) && FindScriptForClass(klass) == nullptr)
        CreateManagedScriptForClass(klass);
    std::string error;
    Norva::Component* component = AddComponentOfClass(gameObject, klass, error);
    if (component == nullptr)
    {
        // An empty error means there is nothing more to report, as after the warning in
        // AddComponentOfClass. The ID is looked up again because the game object may be gone by
        // now, and the message is then logged without an object.
        if (!error.empty())
            LogString(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog, FindObjectByInstanceID(id, true) != nullptr ? id : kInstanceIDNone, 0);
        return nullptr;
    }
    return GetManagedWrapper(component);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    ComponentSearch request;
    request.gameObject = &NativeObjectOrThrow<GameObject>(self);
    request.type = type;
    request.single = true;
    // Since the search is not recursive, only the object itself is visited, and its components are
    // found whether it is active or not.
    request.includeInactive = true;
    request.useSearchTypeAsElementType = true;
    return FindComponentsInHierarchy(request);
}

namespace
{
// The generic GetComponent's result word lies one pointer before the
// address it passes; the answer goes there and is returned too.
ScriptingObjectPtr GetComponentIntoSlot(GameObject* gameObject, ScriptingObjectPtr owner, ScriptingObjectPtr type, void* slotEnd)
{
    // The step back is one whole pointer: with 8-byte pointers, an address of 0x1008 means the
    // result word at 0x1000. A null address means that the caller wants the return value only.
    ScriptingObjectPtr* slot = slotEnd != nullptr ? static_cast<ScriptingObjectPtr*>(slotEnd) - 1 : nullptr;
    // Cleared before anything can raise, so the caller's word does not keep an old value when the
    // checks or the search below end in an exception.
    if (slot != nullptr)
        *slot = nullptr;
    if (gameObject == nullptr)
        RaiseNullReferenceExceptionForObject(owner);
    ComponentSearch request;
    request.gameObject = gameObject;
    request.type = type;
    request.single = true;
    request.includeInactive = true;
    request.useSearchTypeAsElementType = true;
    ScriptingObjectPtr found = FindComponentsInHierarchy(request);
    if (slot != nullptr)
        *slot = found;
    return found;
}
} // namespace

ScriptingObjectPtr GameObject_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* slotEnd)
{
    // The native pointer is passed on unchecked, null included, because GetComponentIntoSlot first
    // clears the result word and then raises. Using NativeObjectOrThrow here would raise before
    // the word is cleared.
    return GetComponentIntoSlot(static_cast<GameObject*>(GetNativeObject(self)), self, type, slotEnd);
}

ScriptingObjectPtr Component_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* slotEnd)
{
    Object* component = GetNativeObject(self);
    // A missing component, an object of another type and a component without a game object all end
    // as null, which GetComponentIntoSlot reports against self.
    GameObject* gameObject = component != nullptr && component->Is<Norva::Component>() ? static_cast<Norva::Component*>(component)->GetGameObjectPtr() : nullptr;
    return GetComponentIntoSlot(gameObject, self, type, slotEnd);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    ComponentSearch request;
    request.gameObject = &NativeObjectOrThrow<GameObject>(self);
    request.type = type;
    // With single and recursive together the walk stops at the first match in depth-first order,
    // and the object's own components come before those of its children.
    request.single = true;
    request.recursive = true;
    request.includeInactive = includeInactive;
    return FindComponentsInHierarchy(request);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    ComponentSearch request;
    request.gameObject = &NativeObjectOrThrow<GameObject>(self);
    request.type = type;
    request.single = true;
    request.recursive = true;
    // includeInactive keeps its default of false, so inactive parents are passed over while the
    // object itself is searched in any state.
    request.direction = kSearchUpward;
    return FindComponentsInHierarchy(request);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useSearchTypeAsElementType,
                                                           bool recursive, bool includeInactive, bool upward, ScriptingObjectPtr resultList)
{
    ComponentSearch request;
    request.gameObject = &NativeObjectOrThrow<GameObject>(self);
    request.type = type;
    request.useSearchTypeAsElementType = useSearchTypeAsElementType;
    request.recursive = recursive;
    request.includeInactive = includeInactive;
    request.direction = upward ? kSearchUpward : kSearchDownward;
    request.resultList = resultList;
    return FindComponentsInHierarchy(request);
}

ScriptingObjectPtr GameObject_CUSTOM_get_transform(ScriptingObjectPtr self)
{
    return WrapperOfTransform(NativeObjectOrThrow<GameObject>(self));
}

int32_t GameObject_CUSTOM_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<GameObject>(self).GetLayer());
}

void GameObject_CUSTOM_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    NativeObjectOrThrow<GameObject>(self).SetLayer(static_cast<uint32_t>(layer));
}

void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, bool active)
{
    NativeObjectOrThrow<GameObject>(self).SetActive(active);
}

bool GameObject_CUSTOM_get_activeSelf(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<GameObject>(self).IsSelfActive();
}

bool GameObject_CUSTOM_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<GameObject>(self).IsActiveInHierarchy();
}

ScriptingStringPtr GameObject_CUSTOM_get_tag(ScriptingObjectPtr self)
{
    GameObject& gameObject = NativeObjectOrThrow<GameObject>(self);
    TagManager* tags = GetTagManager();
    const char* name = tags != nullptr ? tags->TagToString(gameObject.GetTag()).c_str() : "";
    // A missing tag manager and a tag number without a name both end up here as an empty name, and
    // the script gets an exception instead of an empty tag.
    if (name == nullptr || name[0] == '\0')
        RaiseNorvaException("GameObject has undefined tag!");
    return NewManagedString(name);
}

void GameObject_CUSTOM_set_tag(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = NativeObjectOrThrow<GameObject>(self);
    const ManagedStringArg text(name);
    if (text.IsNull())
    {
        ErrorStringObject("Tag: tag name is null.", gameObject.GetInstanceID());
        return;
    }
    const std::string tagName = text.ToUtf8();
    TagManager* tags = GetTagManager();
    // A missing tag manager is treated like an unknown name: -1 leads to the logged error below,
    // and the object keeps its present tag.
    const int32_t tag = tags != nullptr ? tags->StringToTag(LabelledString(tagName.c_str(), kMemTempAlloc)) : -1;
    if (tag < 0)
    {
        ErrorStringObject(Format("Tag: %s is not defined.", tagName.c_str()), gameObject.GetInstanceID());
        return;
    }
    gameObject.SetTag(static_cast<uint16_t>(tag));
}

ScriptingArrayPtr GameObject_CUSTOM_FindGameObjectsWithTag(ScriptingStringPtr name)
{
    const ManagedStringArg text(name);
    const int32_t tag = TagFromScriptName(text.IsNull() ? nullptr : text.ToUtf8().c_str());
    dynamic_array<GameObject*> found(kMemTempAlloc);
    // Tag 0 and negative results are not searched for, and the script then receives an empty
    // array, not null.
    if (tag > 0)
        FindGameObjectsWithTag(static_cast<uint16_t>(tag), found);
    ScriptingArrayPtr array = NewManagedArray(GetManagedClassOfNativeType(TypeOf<GameObject>()), static_cast<int64_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayObject(array, static_cast<int64_t>(i), GetManagedWrapper(found[i]));
    return array;
}

ScriptingObjectPtr GameObject_CUSTOM_Find(ScriptingStringPtr name)
{
    const ManagedStringArg text(name);
    // A null name is answered with null and raises nothing, unlike in the SendMessage bindings,
    // where CheckNotNull deals with the name.
    if (text.IsNull())
        return nullptr;
    return GetManagedWrapper(FindGameObjectByPath(text.ToUtf8()));
}

void GameObject_CUSTOM_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = NativeObjectOrThrow<GameObject>(self);
    CheckNotNull(name);
    // The last int32_t parameter has no name and is not used, so the options a script passes do
    // not change how the message is sent. The same holds for the Component versions.
    SendMessageFrom(gameObject, name, value, MessageDirection::kSelf);
}

ScriptingObjectPtr Component_CUSTOM_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = NativeObjectOrThrow<Norva::Component>(self).GetGameObjectPtr();
    // A separate message is raised here, where GameObjectOfComponent would raise a null reference
    // for the same state.
    if (gameObject == nullptr)
        RaiseNorvaException("The component is not attached to any game object!");
    return WrapperOfTransform(*gameObject);
}

ScriptingObjectPtr Component_CUSTOM_get_gameObject(ScriptingObjectPtr self)
{
    return GetManagedWrapper(NativeObjectOrThrow<Norva::Component>(self).GetGameObjectPtr());
}

ScriptingObjectPtr Component_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = GameObjectOfComponent(self);
    CheckNotNull(name);
    return GetComponentByName(gameObject, ManagedStringArg(name).ToUtf8());
}

void Component_CUSTOM_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList)
{
    ComponentSearch request;
    request.gameObject = &GameObjectOfComponent(self);
    request.type = type;
    request.includeInactive = true;
    request.resultList = resultList;
    // The list must be checked before the search: with a null list FindComponentsInHierarchy would
    // build and return a new array, which this function has no way to hand back.
    CheckNotNull(resultList);
    FindComponentsInHierarchy(request);
}

bool Component_CUSTOM_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The name is tested before the component.
    const ManagedStringArg text(name);
    const int32_t tag = TagFromScriptName(text.IsNull() ? nullptr : text.ToUtf8().c_str());
    // A tag number below zero still reaches the component check, and CompareTagOf then answers
    // false.
    return CompareTagOf(GameObjectOfComponent(self), tag);
}

void Component_CUSTOM_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = GameObjectOfComponent(self);
    CheckNotNull(name);
    SendMessageFrom(gameObject, name, value, MessageDirection::kSelf);
}

void Component_CUSTOM_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = GameObjectOfComponent(self);
    CheckNotNull(name);
    SendMessageFrom(gameObject, name, value, MessageDirection::kUpwards);
}

void Component_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = GameObjectOfComponent(self);
    CheckNotNull(name);
    SendMessageFrom(gameObject, name, value, MessageDirection::kBroadcast);
}

namespace
{
// Requests queued from outside the scripts (plug-ins, the shell) are
// delivered once a frame to the target's scripts, with their argument made
// managed here.
ScriptingObjectPtr BoxQueuedInt(int32_t value)
{
    // Boxes by copying from the address of the parameter, so the class has to be the managed type
    // of the same size: int32 here, single for the float version below.
    return BoxManagedValue(GetManagedManager() != nullptr ? GetManagedManager()->GetCommonClasses().int32 : nullptr, &value);
}

ScriptingObjectPtr BoxQueuedFloat(float value)
{
    return BoxManagedValue(GetManagedManager() != nullptr ? GetManagedManager()->GetCommonClasses().single : nullptr, &value);
}

ScriptingObjectPtr NewQueuedString(const char* text, int32_t length)
{
    // A length of zero or less becomes 0 before the cast to size_t; a length of -1 would otherwise
    // turn into the largest possible size.
    return reinterpret_cast<ScriptingObjectPtr>(NewManagedStringWithLength(text, length > 0 ? static_cast<size_t>(length) : 0));
}

ScriptingObjectPtr NewQueuedArray(int32_t length)
{
    ScriptingClassPtr element = GetManagedManager() != nullptr ? GetManagedManager()->GetCommonClasses().systemObject : nullptr;
    // Returns null for a negative length or when the managed object class is not available. The
    // elements are of the general object type, so boxed numbers and strings can stand in one
    // array.
    return element != nullptr && length >= 0 ? reinterpret_cast<ScriptingObjectPtr>(NewManagedArray(element, length)) : nullptr;
}

void SetQueuedArrayElement(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value)
{
    SetManagedArrayObject(reinterpret_cast<ScriptingArrayPtr>(array), index, value);
}

bool SendQueuedScriptMessage(GameObject& target, const char* methodName, ScriptingObjectPtr argument)
{
    // Queued messages take the same route as a script's SendMessage to the object itself. The
    // activity test and the repeated lookup of receivers therefore apply at the time of delivery,
    // not at the time of queuing.
    return SendScriptMessage(target, methodName, argument);
}

// The entries are matched by position, so their order must follow the members of
// SendMessageScriptingSeam. The table has static storage, since installing it hands over only its
// address.
const SendMessageScriptingSeam kQueuedSendMessageSeam = {&BoxQueuedInt, &BoxQueuedFloat, &NewQueuedString, &NewQueuedArray, &SetQueuedArrayElement,
                                                         &SendQueuedScriptMessage};
} // namespace

void InstallQueuedSendMessageSeam()
{
    SetSendMessageScriptingSeam(&kQueuedSendMessageSeam);
}

void RemoveQueuedSendMessageSeam()
{
    // Takes the table away again, so that the queue no longer reaches the managed functions above
    // through it.
    SetSendMessageScriptingSeam(nullptr);
}

InternalCallBindingTable GetGameObjectBindings()
{
    // Built on the first call and kept for the life of the program, because the returned value
    // holds only a pointer to the entries and their count.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_GAME_OBJECT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
