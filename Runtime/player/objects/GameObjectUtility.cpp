/*
 * Adds, creates, removes and destroys components and game objects under a fixed set of class
 * rules. An addition runs in two phases: CanAddComponent checks the request and, recursively, what
 * it requires, collecting an ordered list, and then AddComponentToGameObject creates the entries
 * one by one. Destruction enters at DestroyObjectChecked, which refuses or proceeds by kind of
 * object and hands whole subtrees to DestroyGameObjectHierarchy. Script code run on the way can
 * destroy the object being worked on, so its instance ID is kept and looked up again before the
 * pointer is used further. The rule tables are shared and built on demand.
 */
#include "Runtime/player/objects/GameObjectUtility.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/TempSet.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/player/loading/BatchDelete.h"

namespace
{
// {class, other}: class requires other / may not coexist with other. A rule
// for a class holds for every class deriving from it; rows naming classes
// that are not registered have no effect.
struct ClassRule
{
    int32_t owner;
    int32_t other;
};

// Row order does not matter, because Build sorts each class's requirements by class ID. The rows
// hold direct requirements and CanAddComponent follows the chain: adding a 92 leads to 20 through
// {92, 20} and from there to 4 through {20, 4}.
const ClassRule kRequiredComponents[] = {
    {12, 4}, {15, 4}, {20, 4}, {25, 4}, {33, 4}, {50, 4}, {53, 4}, {54, 4}, {56, 4}, {76, 4}, {81, 4}, {82, 4},
    {102, 4}, {108, 4}, {122, 4}, {133, 4}, {167, 4}, {183, 4}, {198, 4}, {199, 4}, {212, 4}, {230, 4},
    {164, 180}, {165, 180}, {166, 180}, {168, 180}, {169, 180}, {170, 180},
    {102, 23},
    {57, 54}, {75, 54},
    {92, 20}, {124, 20},
    {223, 224},
    {183, 137},
    {230, 50}, {247, 50},
};

// The lookup goes by the class being added, so two classes exclude each other in either order only
// when both rows are present, as {33, 102} and {102, 33} are. {248, 248} makes a second 248
// conflict with the first. Row order decides which conflict is reported first.
const ClassRule kConflictingComponents[] = {
    {33, 102}, {33, 212},
    {102, 33},
    {23, 212},
    {212, 33}, {212, 23},
    {54, 50}, {54, 53}, {54, 230},
    {56, 50}, {56, 53}, {56, 230},
    {57, 50}, {57, 53}, {57, 230},
    {75, 50}, {75, 53}, {75, 230},
    {50, 54}, {50, 56}, {50, 57}, {50, 75},
    {53, 54}, {53, 56}, {53, 57}, {53, 75},
    {230, 54}, {230, 56}, {230, 57}, {230, 75},
    {246, 54}, {246, 56}, {246, 57},
    {248, 54}, {248, 56}, {248, 248},
};

// IsMultipleAllowed compares exact class IDs. Unlike the rules above, an entry is not inherited: a
// class deriving from a listed one has to be listed itself.
const int32_t kMultipleAllowed[] = {
    45, 58, 59, 60, 61, 64, 65, 68, 70, 82, 114, 135, 136, 138, 144, 145, 148,
    153, 191, 231, 232, 233, 234, 235, 247, 254, 255, 256, 257,
};

// The rules of every registered class, its bases' rules included, built once
// on first use (the classes are numbered by then) and freed at shutdown.
// Indexed by runtime type index; each class's required classes are sorted
// by class ID.
struct RuleList
{
    // Half-open range into an array of ComponentRuleTables; two null pointers make an empty range.
    // It is valid only until the tables are rebuilt or released.
    const TypeRecord* const* begin;
    const TypeRecord* const* end;
};

// Keeps the rules of all types in two flat arrays, each with an array of start offsets. The
// offsets hold one entry per runtime type index plus a closing one, so type i owns the entries
// from start[i] up to start[i + 1]. Requirement counts of 2, 0 and 1 give the offsets 0, 2, 2, 3.
class ComponentRuleTables
{
public:
    ComponentRuleTables() : m_Required(kMemResource), m_RequiredStart(kMemResource), m_Conflicts(kMemResource), m_ConflictsStart(kMemResource) {}

    static const ComponentRuleTables& Get()
    {
        const uint32_t typeCount = GetRuntimeTypeCount();
        // A changed type count means the set of classes is no longer the one the tables were built
        // for, so they are built again. A RuleList obtained earlier then points into freed memory:
        // no class may be registered while a caller walks a range.
        if (s_Tables == nullptr || s_Tables->m_TypeCount != typeCount)
        {
            Release(nullptr);
            s_Tables = NORVA_NEW(ComponentRuleTables, kMemResource)();
            s_Tables->Build(typeCount);
        }
        return *s_Tables;
    }

    // The unused parameter gives it the shape of a cleanup callback. Clearing the pointer lets a
    // repeated call do nothing and a later Get build the tables anew.
    static void Release(void*)
    {
        if (s_Tables != nullptr)
            NORVA_DELETE(s_Tables, kMemResource);
        s_Tables = nullptr;
    }

    RuleList Required(const TypeRecord& type) const { return List(m_Required, m_RequiredStart, type); }
    RuleList Conflicts(const TypeRecord& type) const { return List(m_Conflicts, m_ConflictsStart, type); }

private:
    template<size_t N>
    static void Collect(const ClassRule (&rules)[N], const TypeRecord& type, dynamic_array<const TypeRecord*>& out)
    {
        // out already holds the entries of earlier types. Duplicates are searched only from here
        // on: different types may share an entry, while one type can reach the same entry twice,
        // through its own row and through a base's row.
        const size_t first = out.size();
        for (const ClassRule& rule : rules)
        {
            const TypeRecord* owner = FindTypeByClassID(rule.owner);
            const TypeRecord* other = FindTypeByClassID(rule.other);
            if (owner == nullptr || other == nullptr || !type.IsDerivedFrom(owner))
                continue;
            bool known = false;
            for (size_t i = first; i < out.size(); ++i)
                known = known || out[i] == other;
            if (!known)
                out.push_back(other);
        }
    }

    void Build(uint32_t typeCount)
    {
        m_TypeCount = typeCount;
        for (uint32_t index = 0; index < typeCount; ++index)
        {
            // Both offsets are recorded before the null test, so an index without a type gets an
            // empty range and the later indices stay aligned.
            m_RequiredStart.push_back(static_cast<uint32_t>(m_Required.size()));
            m_ConflictsStart.push_back(static_cast<uint32_t>(m_Conflicts.size()));
            const TypeRecord* type = GetTypeByRuntimeTypeIndex(index);
            if (type == nullptr)
                continue;
            const size_t first = m_Required.size();
            Collect(kRequiredComponents, *type, m_Required);
            // Sorts this type's section only; starting at the beginning of the array would mix the
            // types. CanAddComponent visits the requirements in this order.
            std::sort(m_Required.begin() + first, m_Required.end(),
                      [](const TypeRecord* a, const TypeRecord* b) { return a->classID < b->classID; });
            Collect(kConflictingComponents, *type, m_Conflicts);
        }
        // The closing offsets: without them List would read past the end for the last type index.
        m_RequiredStart.push_back(static_cast<uint32_t>(m_Required.size()));
        m_ConflictsStart.push_back(static_cast<uint32_t>(m_Conflicts.size()));
    }

    RuleList List(const dynamic_array<const TypeRecord*>& all, const dynamic_array<uint32_t>& start, const TypeRecord& type) const
    {
        const uint32_t index = type.runtimeTypeIndex;
        // An index beyond the build has no offsets, so it gets an empty range.
        if (index >= m_TypeCount)
            return RuleList{nullptr, nullptr};
        return RuleList{all.data() + start[index], all.data() + start[index + 1]};
    }

    static ComponentRuleTables* s_Tables;

    uint32_t m_TypeCount = 0;
    dynamic_array<const TypeRecord*> m_Required;
    dynamic_array<uint32_t> m_RequiredStart;
    dynamic_array<const TypeRecord*> m_Conflicts;
    dynamic_array<uint32_t> m_ConflictsStart;
};

ComponentRuleTables* ComponentRuleTables::s_Tables = nullptr;
// The core gives a game object its missing Transform through these rules.
void InstallComponentRules(void*)
{
    SetAddComponentFunction(&AddComponentByClassID);
}

void ReleaseComponentRules(void* owner)
{
    // Unhooked first: an addition arriving through the hook after the release would make Get build
    // the tables again.
    SetAddComponentFunction(nullptr);
    ComponentRuleTables::Release(owner);
}

InitCleanupRegistration s_ComponentRuleTablesRegistration(&InstallComponentRules, &ReleaseComponentRules);

bool IsMultipleAllowed(int32_t classID)
{
    for (int32_t allowed : kMultipleAllowed)
    {
        if (allowed == classID)
            return true;
    }
    return false;
}

// Answers false in every case, so a caller can refuse and return in one statement. The text
// replaces what error held; with a null error the message is dropped.
bool Refuse(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

// Answers the first match in component order. A component of a derived class matches too, so it
// can satisfy a requirement or trigger a conflict that names its base.
Norva::Component* FindComponentDerivedFrom(const GameObject& gameObject, const TypeRecord* type)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFrom(type))
            return &component;
    }
    return nullptr;
}

// The counterpart of FindComponentDerivedFrom for components that do not exist yet: it has only
// the records' class IDs to go by.
bool PendingDerivesFrom(const dynamic_array<PendingComponent>& pending, const TypeRecord* type)
{
    for (const PendingComponent& record : pending)
    {
        const TypeRecord* recordType = FindTypeByClassID(record.classID);
        if (recordType != nullptr && recordType->IsDerivedFrom(type))
            return true;
    }
    return false;
}

// A script's own class; null for native components.
ScriptingClassPtr ScriptClassOf(const Norva::Component& component)
{
    return component.Is<ManagedBehaviour>() ? static_cast<const ManagedBehaviour&>(component).GetClass() : nullptr;
}

// The managed class a component answers to: a script's own class, or the
// class that mirrors a native type.
ScriptingClassPtr ManagedClassOfComponent(const Norva::Component& component)
{
    if (component.Is<ManagedBehaviour>())
        return ScriptClassOf(component);
    return GetManagedClassOfNativeType(component.GetClassID());
}

ScriptingClassPtr ManagedClassOfPending(const PendingComponent& record)
{
    // A record without a managed class falls back to the class that mirrors its native type.
    return record.managedClass != nullptr ? record.managedClass : GetManagedClassOfNativeType(record.classID);
}

// Answers a format string with one %s for the script name, or null when the state allows the
// addition. CanAddScript passes exactly one argument, so a new message must keep to one
// placeholder. The order decides which message wins: a file name mismatch is reported even for an
// editor script. The last test catches every remaining state other than kScriptStateBehaviour.
const char* ScriptStateRefusal(const ManagedScriptInfo& info)
{
    if (info.state == kScriptStateFileNameMismatch)
        return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
    if (info.isEditorScript)
        return "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
    if (info.state == kScriptStateInterface)
        return "Can't add script behaviour %s. The script can't be an interface!";
    if (info.state == kScriptStateAbstract)
        return "Can't add script behaviour %s. The script class can't be abstract!";
    if (info.state == kScriptStateCompiling)
        return "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
    if (info.state == kScriptStateGeneric)
        return "Can't add script behaviour %s. Generic ManagedBehaviours are not supported!";
    if (info.state != kScriptStateBehaviour)
        return "Can't add script behaviour %s. The script needs to derive from ManagedBehaviour!";
    return nullptr;
}

bool IsAbstractComponentType(const TypeRecord* type)
{
    // Without a factory no instance can be produced, so such a type is treated like an abstract
    // one.
    return type->isAbstract || type->factory == nullptr;
}

// An abstract requirement cannot be created automatically, because several derived classes might
// fit. The message lists those that have a factory, for example 'A' or 'B', and leaves the choice
// to the user.
bool RefuseAbstractRequirement(const TypeRecord* requirement, GameObject& gameObject, std::string* error)
{
    dynamic_array<const TypeRecord*> candidates(kMemTempAlloc);
    FindAllDerivedTypes(requirement, candidates, true);
    std::string names;
    for (const TypeRecord* candidate : candidates)
    {
        if (candidate->factory == nullptr)
            continue;
        if (!names.empty())
            names += " or ";
        names += Format("'%s'", candidate->name);
    }
    return Refuse(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                names.c_str(), gameObject.GetName()));
}

void ReportDestroyRefusal(const std::string& text, InstanceID instanceID)
{
    ErrorStringObject(text, instanceID);
}

const char* const kMultipleDestruction = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBusy = "Cannot destroy GameObject while it is being activated or deactivated.";
}

namespace
{
bool ComponentMatchesManagedType(const Norva::Component& component, ScriptingClassPtr type)
{
    return IsManagedSubclassOf(ManagedClassOfComponent(component), type);
}

// The script rules of a ManagedBehaviour addition: its script state, the
// single-instance mark and the components its attributes require.
bool CanAddScript(GameObject& gameObject, ScriptingClassPtr managedClass,
                  dynamic_array<PendingComponent>& toAdd, dynamic_array<PendingComponent>& pending, std::string* error)
{
    ManagedScriptInfo info;
    // A class without script information has no script rules to check and passes.
    if (!GetManagedScriptInfo(managedClass, info))
        return true;
    if (const char* refusal = ScriptStateRefusal(info))
        return Refuse(error, Format(refusal, info.scriptName));

    // The mark covers the marked class and its subclasses together: if the new script's
    // information names Base as marked, an existing script deriving from Base blocks it. The short
    // message serves when the existing script is the marked class itself; otherwise the marked
    // class is named as well.
    if (ScriptingClassPtr marked = info.singleInstanceClass)
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            ScriptingClassPtr existingClass = ScriptClassOf(gameObject.GetComponentAtIndex(i));
            if (!IsManagedSubclassOf(existingClass, marked))
                continue;
            const char* existingName = GetManagedClassName(existingClass);
            if (marked == existingClass)
            {
                return Refuse(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                            info.scriptName, gameObject.GetName(), existingName));
            }
            return Refuse(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component.",
                                        info.scriptName, gameObject.GetName(), existingName, GetManagedClassName(marked)));
        }
    }

    for (size_t r = 0; r < info.requiredTypeCount; ++r)
    {
        ScriptingClassPtr type = info.requiredTypes[r];
        if (type == nullptr)
            continue;
        bool present = false;
        // pending already contains the script being added, so circular requirements end here. When
        // A requires B and B requires A, the check of B finds A pending and goes no further.
        for (const PendingComponent& record : pending)
            present = present || IsManagedSubclassOf(ManagedClassOfPending(record), type);
        for (size_t i = 0; i < gameObject.GetComponentCount() && !present; ++i)
            present = ComponentMatchesManagedType(gameObject.GetComponentAtIndex(i), type);
        if (present)
            continue;

        // A required type from the NorvaEngine namespace is matched to a native class by name. If
        // no native component has that name, native stays null and the type is tried as a script
        // further down.
        const TypeRecord* native = nullptr;
        if (std::strcmp(GetManagedClassNamespace(type), "NorvaEngine") == 0)
        {
            const int32_t nativeID = ClassNameToClassID(GetManagedClassName(type));
            native = nativeID != -1 ? FindTypeByClassID(nativeID) : nullptr;
            if (native != nullptr && !native->IsDerivedFrom(TypeOf<Norva::Component>()))
                native = nullptr;
        }
        if (native != nullptr)
        {
            if (IsAbstractComponentType(native))
                return RefuseAbstractRequirement(native, gameObject, error);
            if (!CanAddComponent(gameObject, native->classID, nullptr, toAdd, pending, error))
                return false;
            continue;
        }
        // Only the success of the query matters here; CanAddScript reads the details when the
        // recursion reaches it. A type that is neither a native component nor a script is passed
        // over.
        ManagedScriptInfo requiredInfo;
        if (!GetManagedScriptInfo(type, requiredInfo))
            continue;
        if (!CanAddComponent(gameObject, ClassID::ManagedBehaviour, type, toAdd, pending, error))
            return false;
    }
    return true;
}
}

// Checks one addition together with everything it requires, without changing the game object.
// pending receives a class before its requirements are examined and toAdd receives it after they
// were accepted, which puts toAdd in creation order. A false result can leave both lists partly
// filled, so they must not be used then. The message describes the first rule that failed.
bool CanAddComponent(GameObject& gameObject, int32_t classID, const ScriptingClass* managedClass,
                     dynamic_array<PendingComponent>& toAdd, dynamic_array<PendingComponent>& pending, std::string* error)
{
    if (gameObject.IsDestroying())
        return Refuse(error, "Can't add component to object that is being destroyed.");

    const TypeRecord* type = FindTypeByClassID(classID);
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Norva::Component>()))
    {
        // An unregistered class has no name, so its number goes into the message.
        const std::string name = type != nullptr ? type->name : Format("%d", classID);
        return Refuse(error, Format("Can't add component because '%s' is not derived from Component.", name.c_str()));
    }

    // Conflicts with existing components are reported before conflicts with
    // components accepted earlier in this addition.
    const ComponentRuleTables& rules = ComponentRuleTables::Get();
    const RuleList conflicts = rules.Conflicts(*type);
    for (const TypeRecord* const* conflict = conflicts.begin; conflict != conflicts.end; ++conflict)
    {
        if (Norva::Component* existing = FindComponentDerivedFrom(gameObject, *conflict))
        {
            return Refuse(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                        type->name, gameObject.GetName(), existing->GetClassName()));
        }
    }
    // No component stands behind a pending record yet, so this message names the class from the
    // conflict rule instead of the class of an existing component.
    for (const TypeRecord* const* conflict = conflicts.begin; conflict != conflicts.end; ++conflict)
    {
        if (PendingDerivesFrom(pending, *conflict))
        {
            return Refuse(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                        type->name, gameObject.GetName(), (*conflict)->name));
        }
    }

    // An existing component of a derived class blocks the addition as well, because the search
    // accepts derived types.
    if (!IsMultipleAllowed(classID) && FindComponentDerivedFrom(gameObject, type) != nullptr)
    {
        return Refuse(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                                    type->name, gameObject.GetName()));
    }
    // Both conditions are needed: hide flag 8 on a game object that is not persistent does not
    // stop the addition.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8) != 0)
    {
        return Refuse(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                    type->name, gameObject.GetName()));
    }
    // Comes after the conflict and duplicate tests, so their messages take precedence. It serves
    // classes requested directly; abstract requirements are caught before the recursive call and
    // get a message listing candidates.
    if (type->isAbstract || type->factory == nullptr)
    {
        return Refuse(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                    type->name, type->name));
    }

    // Recorded before the requirements are visited. A requirement that leads back to this class
    // finds it pending, which ends the recursion, and a requirement that conflicts with it is
    // refused.
    pending.push_back({classID, managedClass});
    const RuleList required = rules.Required(*type);
    for (const TypeRecord* const* it = required.begin; it != required.end; ++it)
    {
        const TypeRecord* requirement = *it;
        // A derived class satisfies the requirement too, whether it is attached or pending. Two
        // classes in one request that need the same component therefore add it once.
        if (FindComponentDerivedFrom(gameObject, requirement) != nullptr || PendingDerivesFrom(pending, requirement))
            continue;
        if (IsAbstractComponentType(requirement))
            return RefuseAbstractRequirement(requirement, gameObject, error);
        if (!CanAddComponent(gameObject, requirement->classID, nullptr, toAdd, pending, error))
            return false;
    }
    // A native class is finished once its table requirements are accepted; a script must still
    // pass the rules of its own class.
    if (classID != ClassID::ManagedBehaviour)
    {
        // Appended after its requirements. For a 92 on a game object without components, with 92,
        // 20 and 4 concrete and no other rows applying, pending grows as 92, 20, 4 and toAdd as 4,
        // 20, 92.
        toAdd.push_back({classID, managedClass});
        return true;
    }
    if (!CanAddScript(gameObject, managedClass, toAdd, pending, error))
        return false;
    toAdd.push_back({classID, managedClass});
    return true;
}

// The whole request is checked before anything is created, so a refusal leaves the game object as
// it was. The requested class is the last entry of toAdd, so the result is that component, or null
// if its creation failed. Requirements created before such a failure stay attached.
Norva::Component* AddComponentWithRequirements(GameObject& gameObject, int32_t classID, const ScriptingClass* managedClass, std::string* error)
{
    dynamic_array<PendingComponent> toAdd(kMemTempAlloc);
    dynamic_array<PendingComponent> pending(kMemTempAlloc);
    if (!CanAddComponent(gameObject, classID, managedClass, toAdd, pending, error))
        return nullptr;
    Norva::Component* last = nullptr;
    for (const PendingComponent& record : toAdd)
    {
        // AddComponentToGameObject overwrites its error text, so each entry gets its own string
        // and the texts are appended to error.
        std::string creationError;
        last = AddComponentToGameObject(gameObject, record.classID, record.managedClass, &creationError);
        if (error != nullptr)
            *error += creationError;
    }
    return last;
}

// Creates and attaches one component without consulting the class rules, apart from refusing a
// second Transform; CanAddComponent has to come first where the rules matter. A failed creation
// answers null with a message. If the component was destroyed on the way, the answer is null
// without one.
Norva::Component* AddComponentToGameObject(GameObject& gameObject, int32_t classID, const ScriptingClass* managedClass, std::string* error)
{
    const TypeRecord* type = FindTypeByClassID(classID);
    if (classID == ClassID::Transform && gameObject.GetTransform() != nullptr)
    {
        Refuse(error, Format("Can't add a %s component because one is already added.", TypeOf<Transform>()->name));
        return nullptr;
    }
    Object* object = Object::Produce(type, kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr || !object->Is<Norva::Component>())
    {
        // An object that is not a component was attached to nothing, so it is destroyed here
        // instead of leaking.
        if (object != nullptr)
            DestroyObject(object);
        Refuse(error, Format("Failure to create component of type '%s' (0x%08X)", type != nullptr ? type->name : "", static_cast<uint32_t>(classID)));
        return nullptr;
    }
    Norva::Component* component = static_cast<Norva::Component*>(object);
    component->Reset();
    // The component is awakened last, once it is reset, has its script and
    // the others were told about it.
    gameObject.AttachComponent(component);
    // Read while the component surely exists. The later checks only compare its address with the
    // object found under this ID and never follow the pointer, which may be dangling by then.
    const InstanceID id = component->GetInstanceID();
    if (component->Is<Transform>())
    {
        component->Reset();
        component->ResetForNewObject();
        gameObject.MergeTransforms(classID == ClassID::Transform, false);
    }
    else if (component->Is<ManagedBehaviour>())
    {
        static_cast<ManagedBehaviour*>(component)->SetClass(managedClass);
        // Setting the script may run script code that destroys the component.
        if (FindObjectByInstanceID(id, true) != component)
            return nullptr;
        // Repeated, because the first Reset ran before the script class was set.
        component->Reset();
        component->ResetForNewObject();
    }
    else
        component->ResetForNewObject();
    if (FindObjectByInstanceID(id, true) != component)
        return nullptr;

    MessageData data;
    data.SetObject(component, Messages::kOnDidAddComponent.parameterType);
    gameObject.DispatchMessage(Messages::kOnDidAddComponent, data);
    if (FindObjectByInstanceID(id, true) != component)
        return nullptr;
    component->AwakeAfterLoad(4);
    // If awakening ended in the component's destruction, the caller gets null instead of a
    // dangling pointer.
    return FindObjectByInstanceID(id, true) == component ? component : nullptr;
}

// Resolves a class name in a fixed order: native component first, then script class, then an
// error. One leading "NorvaEngine." is dropped, so "NorvaEngine.Camera" and "Camera" mean the same
// class.
Norva::Component* AddComponent(GameObject& gameObject, const char* className, std::string* error)
{
    if (className == nullptr)
        className = "";
    // An array rather than a pointer, so that sizeof counts the characters: 13 with the
    // terminator, of which 12 are compared and skipped.
    const char kPrefix[] = "NorvaEngine.";
    if (std::strncmp(className, kPrefix, sizeof(kPrefix) - 1) == 0)
        className += sizeof(kPrefix) - 1;
    const int32_t classID = ClassNameToClassID(className);
    const TypeRecord* type = classID != -1 ? FindTypeByClassID(classID) : nullptr;
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Norva::Component>()))
        return AddComponentWithRequirements(gameObject, classID, nullptr, error);
    // Also reached when the name belongs to a native class that is not a component, so a script
    // sharing that name can still be added.
    if (ScriptingClassPtr script = FindScriptClassByName(className))
        return AddComponentWithRequirements(gameObject, ClassID::ManagedBehaviour, script, error);
    // The earlier native lookup picks the message: either the name is unknown or it names a class
    // of the wrong kind.
    if (type == nullptr)
    {
        Refuse(error, Format("Can't add component because class '%s' doesn't exist!", className));
        return nullptr;
    }
    Refuse(error, Format("Can't add component because '%s' is not derived from Component.", className));
    return nullptr;
}

Norva::Component* AddComponent(GameObject& gameObject, int32_t classID, std::string* error)
{
    return AddComponentWithRequirements(gameObject, classID, nullptr, error);
}

// This is the function handed to the core as its add function. Its signature returns no error
// text, so a failure is logged against the game object. Null with an empty text means that the
// component was destroyed while it was being added, and nothing is logged.
Norva::Component* AddComponentByClassID(GameObject& gameObject, int32_t classID)
{
    std::string error;
    Norva::Component* component = AddComponent(gameObject, classID, &error);
    if (component == nullptr && !error.empty())
        ErrorStringObject(error, gameObject.GetInstanceID());
    return component;
}

// Skips the class rules, the test for a second Transform and the kOnDidAddComponent message, and
// reports nothing on failure. Unlike AddComponentToGameObject it neither sets a script class nor
// calls MergeTransforms.
Norva::Component* AddComponentUnchecked(GameObject& gameObject, int32_t classID)
{
    Object* object = Object::Produce(FindTypeByClassID(classID), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    if (!object->Is<Norva::Component>())
    {
        DestroyObject(object);
        return nullptr;
    }
    Norva::Component* component = static_cast<Norva::Component*>(object);
    gameObject.AttachComponent(component);
    component->Reset();
    component->ResetForNewObject();
    const InstanceID id = component->GetInstanceID();
    component->AwakeAfterLoad(4);
    return FindObjectByInstanceID(id, true) == component ? component : nullptr;
}

namespace
{
// Reads class names from a variable argument list that has to end with a null pointer, since
// nothing else tells its length. Hide flags and name are set before activation, and the components
// are added after it. A class that cannot be added is logged and the loop goes on, so the game
// object returned may lack some of them. Null hideFlags leaves the flags alone.
GameObject* CreateGameObjectFromList(const char* name, bool activate, const uint32_t* hideFlags, const char* firstComponent, va_list names)
{
    Object* object = Object::Produce(TypeOf<GameObject>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(object);
    if (hideFlags != nullptr)
        gameObject->SetHideFlags(*hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(4);
    if (activate)
        gameObject->Activate();

    for (const char* className = firstComponent; className != nullptr; className = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponent(*gameObject, className, &error) == nullptr && !error.empty())
            ErrorStringObject(error, gameObject->GetInstanceID());
    }
    return gameObject;
}
}

// The arguments after firstComponent must be C strings closed by a null pointer. firstComponent
// may itself be null, which creates a game object without adding any component.
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject* gameObject = CreateGameObjectFromList(name, true, nullptr, firstComponent, names);
    va_end(names);
    return gameObject;
}

// The argument list follows the rules of CreateGameObject. With activate false the Activate call
// is left out, and the components are added all the same.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject* gameObject = CreateGameObjectFromList(name, activate, &hideFlags, firstComponent, names);
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectWithName(const char* name)
{
    // The closing nullptr ends the argument list. Only a null name gets the default text; an empty
    // name is kept.
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

// Tells whether a component can go without breaking the table requirements of the components
// beside it. False with an untouched error means that the component is not in a game object's
// list, which DestroyObjectChecked uses to stay silent. Success clears error.
bool CanRemoveComponent(Norva::Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    if (component.GetClassID() == ClassID::Transform)
    {
        return Refuse(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                                    gameObject->GetName()));
    }

    const int32_t classID = component.GetClassID();
    const bool isScript = component.Is<ManagedBehaviour>();
    ScriptingClassPtr scriptClass = ScriptClassOf(component);
    std::string dependents;
    int sameKind = 0;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Norva::Component& other = gameObject->GetComponentAtIndex(i);
        // The class ID cannot tell one script from another, so scripts count as the same kind only
        // when their script classes are equal. The component itself is counted too.
        if (isScript ? (other.Is<ManagedBehaviour>() && ScriptClassOf(other) == scriptClass) : other.GetClassID() == classID)
            ++sameKind;
        const RuleList required = ComponentRuleTables::Get().Required(*other.GetTypeRecord());
        for (const TypeRecord* const* it = required.begin; it != required.end; ++it)
        {
            const TypeRecord* requirement = *it;
            if (requirement->classID != classID)
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += other.GetClassName();
        }
    }
    // A count of 1 is the component itself; from 2 on, another of its kind remains for the
    // dependents and the removal is allowed. Removing the only 54 beside a 57 and a 75 is refused,
    // with both dependents' class names joined by a comma.
    if (sameKind < 2 && !dependents.empty())
    {
        const std::string displayName = isScript ? std::string(GetManagedClassName(scriptClass)) + " (Script)" : std::string(component.GetClassName());
        return Refuse(error, Format("Can't remove %s because %s depends on it", displayName.c_str(), dependents.c_str()));
    }
    if (error != nullptr)
        error->clear();
    return true;
}

namespace
{
// Depth first. A game object that is being activated or deactivated stays,
// and so does everything below it: its transform still links its children.
bool IsSkippedForDestruction(const GameObject& gameObject)
{
    return gameObject.IsActivating();
}

// Hierarchies read from data can be deeper than the call stack: both walks
// keep their own stacks, bounded by the deepest tree the transforms accept.
bool HasRoomForDepth(size_t depth, const GameObject& gameObject)
{
    // depth is the number of frames already on the caller's stack, so refusing at the limit keeps
    // that stack from growing beyond Transform::kMaxTreeDepth.
    if (depth < Transform::kMaxTreeDepth)
        return true;
    ErrorStringObject("The game object hierarchy nests too deeply; the rest of it is not visited.", gameObject.GetInstanceID());
    return false;
}

// Pre-order; visit answers whether to go below the game object.
// Both walks enter a game object once, however often damaged child lists
// name it: the batch would otherwise free it twice.
template<class Visit>
void VisitHierarchy(GameObject& root, Visit& visit)
{
    TempSet<const GameObject*> entered;
    entered.Insert(&root);
    if (!visit(root))
        return;
    struct Frame
    {
        Transform* transform;
        size_t nextChild;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    if (Transform* transform = root.GetTransform())
        stack.push_back(Frame{transform, 0});
    while (!stack.empty())
    {
        // Frames are addressed by index, because push_back can move the array and a reference to a
        // frame would not survive that.
        const size_t top = stack.size() - 1;
        Transform* transform = stack[top].transform;
        // The size is read again on each turn, because the visit may run code that changes the
        // child list.
        if (stack[top].nextChild >= transform->GetChildrenInternal().size())
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is judged, so each continue below leads to the next
        // child instead of repeating this one.
        Transform* child = transform->GetChildrenInternal()[stack[top].nextChild++];
        // A child has to point back at this transform; one that is listed here but has another
        // parent is not followed from here.
        if (child == nullptr || child->GetParent() != transform || child->GetGameObjectPtr() == nullptr)
            continue;
        GameObject& gameObject = child->GetGameObject();
        if (!entered.Insert(&gameObject))
            continue;
        if (!visit(gameObject) || !HasRoomForDepth(stack.size(), gameObject))
            continue;
        if (Transform* childTransform = gameObject.GetTransform())
            stack.push_back(Frame{childTransform, 0});
    }
}

// Post-order: children, then the game object's components, then the game object.
void AddHierarchyToBatch(GameObject& root, BatchDelete& batch)
{
    // childrenBegin and childrenEnd bound the frame's slice of the shared children array, and
    // nextChild runs through that slice.
    struct Frame
    {
        GameObject* gameObject;
        size_t childrenBegin;
        size_t childrenEnd;
        size_t nextChild;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    // A skipped child leaves its parent's list (below): every frame walks a
    // copy of its children, kept in one shared array.
    dynamic_array<Transform*> children(kMemTempAlloc);
    TempSet<const GameObject*> entered;
    // Opens a game object: copies its child list to the end of children and pushes its frame. The
    // root goes through the same tests, so a busy root leaves the stack empty and the loop below
    // does not run.
    auto enter = [&](GameObject& gameObject) {
        if (!entered.Insert(&gameObject))
            return;
        if (IsSkippedForDestruction(gameObject))
        {
            ReportDestroyRefusal(kGameObjectBusy, gameObject.GetInstanceID());
            // The surviving subtree must not keep pointing at a parent that is
            // about to be freed.
            if (Transform* transform = gameObject.GetTransform())
            {
                if (transform->GetParent() != nullptr)
                {
                    transform->RemoveFromParent();
                    transform->SetParentInternal(nullptr);
                }
            }
            return;
        }
        const size_t begin = children.size();
        if (Transform* transform = gameObject.GetTransform())
        {
            for (Transform* child : transform->GetChildrenInternal())
                children.push_back(child);
        }
        stack.push_back(Frame{&gameObject, begin, children.size(), begin});
    };

    enter(root);
    while (!stack.empty())
    {
        const size_t top = stack.size() - 1;
        GameObject& gameObject = *stack[top].gameObject;
        if (stack[top].nextChild < stack[top].childrenEnd)
        {
            Transform* child = children[stack[top].nextChild++];
            Transform* transform = gameObject.GetTransform();
            // The copied list can be out of date by now, so the child's parent link is tested
            // again before it is entered.
            if (child != nullptr && child->GetParent() == transform && child->GetGameObjectPtr() != nullptr &&
                HasRoomForDepth(stack.size(), child->GetGameObject()))
                enter(child->GetGameObject());
            continue;
        }
        // The top frame's slice lies at the end of the array, so cutting back to its start leaves
        // the parents' slices whole. For a root with children A and B, where A has a child C, the
        // array grows from A B to A B C and is cut to A B when A is finished; B is still at index
        // 1. The game objects reach the batch as C, A, B, root.
        children.resize_filled(stack[top].childrenBegin, nullptr);
        // gameObject refers to the object and not to the frame, so it stays usable after the pop.
        stack.pop_back();
        if ((gameObject.GetHideFlags() & 64) != 0)
            ReportDestroyRefusal(Format("Destroying object \"%s\" is not allowed at this time.", gameObject.GetName()), gameObject.GetInstanceID());
        // Through the pointer: an entry may be empty, and the batch skips null.
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            AddToBatchDelete(gameObject.GetComponentPairAtIndex(i).component, batch);
        AddToBatchDelete(&gameObject, batch);
    }
}
}

// The order of the steps matters. Deactivation comes first, while the subtree is still linked;
// then the visited game objects are told of their end through WillDestroy; then the transform
// nodes are released, and the batch comes last. A busy game object below the root is reported and
// left out together with its children.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(0);

    uint32_t count = 0;
    // Answering false keeps VisitHierarchy away from the children of a busy game object, which
    // AddHierarchyToBatch does not enter either.
    auto mark = [&count](GameObject& visited) {
        if (IsSkippedForDestruction(visited))
        {
            ReportDestroyRefusal(kGameObjectBusy, visited.GetInstanceID());
            return false;
        }
        visited.WillDestroy();
        // The extra 1 is the game object itself: a root with 3 components and a child with 2 give
        // 4 + 3 = 7.
        count += static_cast<uint32_t>(visited.GetComponentCount()) + 1;
        return true;
    };
    VisitHierarchy(gameObject, mark);

    // The subtree's nodes go in one step, before any of its transforms is
    // cleaned up: released one by one from the leaves, each release would
    // walk all its ancestors again.
    if (Transform* transform = gameObject.GetTransform())
    {
        // Below a parent the subtree is taken out of the parent's hierarchy; a transform without a
        // parent releases its own.
        if (transform->GetParent() != nullptr)
            transform->RemoveFromParent();
        else
            transform->ReleaseHierarchy();
    }

    // The root adds at least 1 when it is visited, so 0 means that the root itself was busy and
    // there is nothing to batch.
    if (count == 0)
        return;
    BatchDelete batch;
    BeginBatchDelete(batch, count);
    AddHierarchyToBatch(gameObject, batch);
    CommitBatchDelete(batch);
}

// Destroys an object at once after the refusals that apply to its kind. A refusal is logged and
// not returned, so a caller that needs the outcome has to look the object up again.
// skipDependencyCheck leaves out CanRemoveComponent only; the other tests still apply.
void DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr || object->GetInstanceID() == kInstanceIDNone)
        return;
    if ((object->GetHideFlags() & 64) != 0)
    {
        ReportDestroyRefusal(Format("Destroying object \"%s\" is not allowed at this time.", object->GetName()), object->GetInstanceID());
        return;
    }
    // Read once, but applied only to components attached to a game object and to game objects
    // themselves. Detached components and other objects are destroyed regardless.
    const bool immediateRefused = (IsImmediateDestructionDisabled() & 1) != 0;

    if (object->Is<Norva::Component>())
    {
        Norva::Component* component = static_cast<Norva::Component*>(object);
        // Tested before the game object is looked at, so it covers detached scripts as well as
        // attached ones.
        if (component->Is<ManagedBehaviour>() && static_cast<ManagedBehaviour*>(component)->IsBeingDestroyed())
        {
            ReportDestroyRefusal(kMultipleDestruction, 0);
            return;
        }
        GameObject* gameObject = component->GetGameObjectPtr();
        if (gameObject == nullptr)
        {
            // A transform destroyed on its own must not leave its father or
            // its children pointing at it.
            if (component->Is<Transform>())
            {
                Transform* transform = static_cast<Transform*>(component);
                // The links run both ways and both are cut: the transform leaves its parent's
                // list, and each child loses its parent pointer before the list is cleared.
                transform->RemoveFromParent();
                transform->SetParentInternal(nullptr);
                dynamic_array<Transform*>& children = transform->GetChildrenInternal();
                for (Transform* child : children)
                {
                    if (child != nullptr)
                        child->SetParentInternal(nullptr);
                }
                children.clear();
            }
            // A script data object has no game object to tell it of its
            // end: tell it here, before it goes, as a behaviour is told.
            if (component->Is<ManagedBehaviour>())
            {
                const InstanceID id = component->GetInstanceID();
                static_cast<ManagedBehaviour*>(component)->WillDestroy();
                if (FindObjectByInstanceID(id, true) != component)
                    return;
            }
            DestroyObjectInternal(component);
            return;
        }
        if (immediateRefused)
        {
            ReportDestroyRefusal("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.", 0);
            return;
        }
        if (gameObject->IsDestroying())
        {
            ReportDestroyRefusal(kMultipleDestruction, 0);
            return;
        }
        if (gameObject->IsActivating())
        {
            ReportDestroyRefusal("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject->GetInstanceID());
            return;
        }
        std::string error;
        if (!skipDependencyCheck && !CanRemoveComponent(*component, &error))
        {
            // An empty text is the case in which CanRemoveComponent did not find the component in
            // a game object's list.
            if (!error.empty())
                ReportDestroyRefusal(error, component->GetInstanceID());
            return;
        }
        // CanRemoveComponent refuses only the exact Transform class, and skipDependencyCheck
        // bypasses it. This test holds in both cases and also covers classes derived from
        // Transform.
        if (component->Is<Transform>())
        {
            const char* className = component->GetClassName();
            ReportDestroyRefusal(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                                        className, gameObject->GetName(), className),
                                 component->GetInstanceID());
            return;
        }

        // Read before any script code runs. The lookups below use it to learn whether the
        // component still exists without following the pointer.
        const InstanceID id = component->GetInstanceID();
        // Scripts told of their end may try to destroy themselves again.
        if (component->Is<ManagedBehaviour>())
        {
            static_cast<ManagedBehaviour*>(component)->WillDestroy();
            if (FindObjectByInstanceID(id, true) != component)
                return;
        }
        if (gameObject->IsActiveInHierarchy())
            component->Deactivate(0);
        if (FindObjectByInstanceID(id, true) != component)
            return;
        // Looked up only now, because the calls above may have changed the component list and with
        // it the index.
        const int index = gameObject->GetComponentIndex(component);
        if (index < 0)
        {
            ErrorString("Component Removing internal failure");
            return;
        }
        gameObject->RemoveComponentAt(static_cast<size_t>(index));
        // If the component went away during its removal, this test keeps it from being destroyed a
        // second time.
        if (FindObjectByInstanceID(id, true) == component)
            DestroyObjectInternal(component);
        return;
    }

    if (object->Is<GameObject>())
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        if (immediateRefused)
        {
            ReportDestroyRefusal("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.", gameObject.GetInstanceID());
            return;
        }
        if (gameObject.IsDestroying())
        {
            ReportDestroyRefusal(kMultipleDestruction, 0);
            return;
        }
        if (gameObject.IsActivating())
        {
            ReportDestroyRefusal(kGameObjectBusy, gameObject.GetInstanceID());
            return;
        }
        Transform* transform = gameObject.GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        // A parent in the middle of a change blocks the destruction even though the child itself
        // is idle. Mask 0x05 covers the state bits 1 and 4, and either of them is enough to
        // refuse.
        if (parent != nullptr && parent->GetGameObjectPtr() != nullptr && (parent->GetGameObject().GetActivationState() & 0x05) != 0)
        {
            ReportDestroyRefusal("Cannot destroy GameObject while it's parent is being activated or deactivated.", gameObject.GetInstanceID());
            return;
        }
        DestroyGameObjectHierarchy(gameObject);
        return;
    }

    if (object->Is<AssetBundle>())
    {
        ReportDestroyRefusal("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.", 0);
        return;
    }

    // Objects that are neither components, game objects nor asset bundles have no links to undo
    // here and are destroyed directly.
    DestroyObjectInternal(object);
}

// A native class is found by its class ID, derived classes included. For a script the class ID
// does not say which script is meant, so the class of managedObject decides, and the first script
// component of that class or a subclass is the answer. Null means that the object has no class or
// that nothing matched.
Norva::Component* FindComponentForBinding(GameObject& gameObject, int32_t classID, ScriptingObject* managedObject)
{
    if (classID != ClassID::ManagedBehaviour)
    {
        const TypeRecord* type = FindTypeByClassID(classID);
        return type != nullptr ? FindComponentDerivedFrom(gameObject, type) : nullptr;
    }
    ScriptingClassPtr wanted = GetManagedObjectClass(managedObject);
    if (wanted == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (IsManagedSubclassOf(ScriptClassOf(component), wanted))
            return &component;
    }
    return nullptr;
}

void SendMessageToAllActiveGameObjects(const MessageRecord& message, MessageData& data)
{
    // Every registered game object, in the registry's order. Handlers may
    // activate, deactivate or destroy game objects: take the receivers first
    // and look each one up again (without loading) before sending.
    dynamic_array<InstanceID> receivers(kMemTempAlloc);
    // IDs are kept instead of pointers, because a handler may free a receiver further down the
    // list. Game objects created by a handler are not in the list and do not get this message.
    FindObjectIDsOfType(TypeOf<GameObject>(), receivers, false);
    for (InstanceID id : receivers)
    {
        Object* object = FindObjectByInstanceID(id, true);
        // Activity is judged at the moment of sending: a receiver switched off by an earlier
        // handler is skipped, and one switched on by it is included.
        if (object != nullptr && object->Is<GameObject>() && static_cast<GameObject*>(object)->IsActiveInHierarchy())
            static_cast<GameObject*>(object)->DispatchMessage(message, data);
    }
}
