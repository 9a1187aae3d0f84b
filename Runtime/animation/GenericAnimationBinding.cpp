/*
 * Turns hashed animation bindings into places to write, and reads and writes values through them.
 * CreateGenericBinding hashes a path and an attribute name; BindCurve and BindPPtrCurve later
 * resolve that binding on a Transform through a registered custom binding, a script's fields or a
 * component's serialized fields. Field offsets come from tables that are built on first use per
 * class and sorted by hash, so that a lookup is a binary search. The resulting BoundCurve holds an
 * address or a handler, and the setters at the end write through it and notify the objects
 * changed. The cache object has to be created before anything registers or binds.
 */
#include "Runtime/animation/GenericAnimationBinding.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

namespace
{
GenericAnimationBindingCache* s_BindingCache = nullptr;

// Fields marked this way are stored but never animated.
constexpr uint32_t kMetaNotAnimatable = 0x800000u;
// Element kinds of managed field types.
constexpr int kManagedKindBool = 0x02;
constexpr int kManagedKindSingle = 0x0c;
constexpr int kManagedKindValueType = 0x11;
constexpr int kManagedKindClass = 0x12;
constexpr uint32_t kManagedFieldStatic = 0x10;
// A managed value type's fields count their offsets from an object header.
constexpr int32_t kManagedObjectHeader = int32_t(2 * sizeof(void*));
// Nested serialized structs deeper than this are not searched for fields.
constexpr int kMaxManagedFieldDepth = 8;

// Decides by the serialized type name whether a node can take a float curve. Other types, such as
// structs, give kUnbound, but their children are still looked at by CollectNativeProperties.
int32_t BindTypeOfNode(const TypeTreeIterator& node)
{
    const TypeTreeNode& record = node.GetNode();
    if ((record.metaFlags & kMetaNotAnimatable) != 0)
        return kUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindBool;
    // A byte counts as a bool only with this flag; a plain UInt8 number is not animated.
    if (std::strcmp(type, "UInt8") == 0 && (record.metaFlags & kMetaHideInJsonAsBool) != 0)
        return kBindBool;
    return kUnbound;
}

// The CRC register of a field path continues its parent's with "." between names.
uint32_t ContinuePath(uint32_t parentRegister, const char* name)
{
    // The initial register marks a top-level name, which gets no leading dot. "m_Color" followed
    // by "r" thus hashes like the text "m_Color.r", which is how CreateGenericBinding hashes the
    // whole attribute.
    uint32_t crc = parentRegister;
    if (crc != CrcInit())
        crc = CrcUpdate(crc, ".", 1);
    return CrcUpdate(crc, name, std::strlen(name));
}

void CollectNativeProperties(const TypeTreeIterator& node, uint32_t parentRegister, std::vector<GenericPropertyRecord>& out)
{
    // Children continue from this raw register; only the copy stored in a record is finalized.
    // Passing on the finalized value would break the hashes of nested fields.
    const uint32_t crc = ContinuePath(parentRegister, node.Name());
    const int32_t offset = node.GetByteOffset();
    const int32_t bindType = BindTypeOfNode(node);
    // Offsets with bit 31 belong to a script's managed instance.
    if (offset >= 0 && (bindType == kBindFloat || bindType == kBindBool))
        out.push_back({CrcFinalize(crc), offset, bindType, -1});
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        CollectNativeProperties(child, crc, out);
}

// The engine's script bases (ManagedBehaviour and below it) hold nothing a
// clip animates; libraries' script classes above them (UI graphics) do.
bool IsEngineClass(const trx::Class* klass)
{
    const char* nameSpace = GetManagedClassNamespace(klass);
    return nameSpace != nullptr && std::strcmp(nameSpace, "NorvaEngine") == 0;
}

// Flattens a script class into records of path hash and offset from the start of the managed
// instance. Nested structs are entered recursively, with the path register and the offset so far.
void CollectManagedFields(const trx::Class* klass, uint32_t parentRegister, int32_t baseOffset, int depth, std::vector<GenericPropertyRecord>& out)
{
    // Depths 0 to 8 are read and 9 returns, so fields nested deeper are left unbound.
    if (klass == nullptr || depth > kMaxManagedFieldDepth)
        return;
    // A script's fields from its first base above the engine's down to
    // itself; a nested struct's are its own.
    std::vector<const trx::Class*> chain;
    if (depth > 0)
        chain.push_back(klass);
    // Collected from the class upwards and walked backwards below: for C derived from B derived
    // from an engine class, the chain is C, B and the fields are read from B, then C.
    for (const trx::Class* c = klass; depth == 0 && c != nullptr && !IsEngineClass(c); c = GetManagedClassParent(c))
        chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        std::vector<trx::Field*> fields;
        GetManagedClassFields(*it, fields);
        for (trx::Field* field : fields)
        {
            // A static field isn't part of the instance, so its offset means nothing from the
            // instance's address.
            if ((GetManagedFieldFlags(field) & kManagedFieldStatic) != 0)
                continue;
            const int32_t fieldOffset = GetManagedFieldOffset(field);
            if (fieldOffset < 0)
                continue;
            // Inside a struct the header has to come off, since an embedded struct has none. With
            // 8-byte pointers the header is 16: a struct at 24 whose field reports 20 puts that
            // field at 24 + 20 - 16 = 28.
            const int32_t offset = baseOffset + fieldOffset - (depth > 0 ? kManagedObjectHeader : 0);
            const trx::Type* type = GetManagedFieldType(field);
            const int kind = GetManagedTypeKind(type);
            const uint32_t crc = ContinuePath(parentRegister, GetManagedFieldName(field));
            if (kind == kManagedKindSingle)
                out.push_back({CrcFinalize(crc), offset, kBindFloat, -1});
            else if (kind == kManagedKindBool)
                out.push_back({CrcFinalize(crc), offset, kBindBool, -1});
            else if (kind == kManagedKindValueType)
            {
                // An enum is a value type too, but it is left out and not searched as a struct.
                const trx::Class* nested = GetManagedClassFromType(type);
                if (nested != nullptr && !IsManagedEnum(nested))
                    CollectManagedFields(nested, crc, offset, depth + 1, out);
            }
            else if (kind == kManagedKindClass && depth == 0)
            {
                // Only top-level references to engine objects other than scripts.
                const TypeRecord* native = GetNativeTypeOfManagedClass(GetManagedClassFromType(type));
                // The native class ID is kept in the record because LookUp returns it as the
                // result of binding an object-reference curve.
                if (native != nullptr && native->classID != ClassID::Object && native->classID != ClassID::ManagedBehaviour)
                    out.push_back({CrcFinalize(crc), offset, kBindScriptObjectReference, native->classID});
            }
        }
    }
}

// Puts the header and its records in one allocation, so that FreeTable needs a single free.
// Returns null when out of memory.
GenericPropertyTable* MakeTable(const trx::Class* managedClass, int32_t classID, std::vector<GenericPropertyRecord>& records)
{
    // LookUp searches by halves and relies on this order.
    std::sort(records.begin(), records.end(), [](const GenericPropertyRecord& a, const GenericPropertyRecord& b) { return a.hash < b.hash; });
    const size_t bytes = sizeof(GenericPropertyTable) + records.size() * sizeof(GenericPropertyRecord);
    void* memory = AllocateMemory(bytes, 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GenericPropertyTable* table = new (memory) GenericPropertyTable{managedClass, classID, records.size(), nullptr};
    // The records start right behind the header, in the space counted into bytes above.
    table->records = reinterpret_cast<GenericPropertyRecord*>(table + 1);
    if (!records.empty())
        std::memcpy(table->records, records.data(), records.size() * sizeof(GenericPropertyRecord));
    return table;
}

void FreeTable(GenericPropertyTable* table)
{
    if (table != nullptr)
        FreeMemory(table, kMemAnimation);
}

// Takes the field offsets from the type tree of one live object; the table then serves the other
// objects bound under the same class ID.
GenericPropertyTable* BuildNativeTable(Object& object)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, 0);
    std::vector<GenericPropertyRecord> records;
    const TypeTreeIterator root = tree.Root();
    // Starts below the root with a fresh register, so the root's own name is not part of any path.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        CollectNativeProperties(child, CrcInit(), records);
    return MakeTable(nullptr, object.GetTypeRecord()->classID, records);
}

// A float curve lands on a float or bool; an object-reference curve on a reference.
int32_t LookUp(const GenericPropertyTable& table, const GenericBinding& binding, Object& target, void* base, BoundCurve& out)
{
    const GenericPropertyRecord* begin = table.records;
    const GenericPropertyRecord* end = begin + table.count;
    const GenericPropertyRecord* hit =
        std::lower_bound(begin, end, binding.attribute, [](const GenericPropertyRecord& r, uint32_t hash) { return r.hash < hash; });
    // The search yields the first hash not below the wanted one, which may be another: among 10,
    // 30 and 50, looking for 40 stops at 50 and binds nothing.
    if (hit == end || hit->hash != binding.attribute)
    {
        out.bindType = kUnbound;
        return -1;
    }
    out.valueAddress = static_cast<uint8_t*>(base) + hit->offset;
    out.targetObject = &target;
    out.bindType = hit->bindType;
    if (!binding.isPPtrCurve && hit->bindType == kBindBool)
        return kBindingResultBool;
    if (!binding.isPPtrCurve && hit->bindType == kBindFloat)
        return kBindingResultFloat;
    if (binding.isPPtrCurve && hit->bindType == kBindScriptObjectReference)
        return hit->classID;
    // The field exists but is of the wrong kind for the curve, such as a float curve on a
    // reference. What was filled in above is taken back, so no later write can reach the field.
    out.valueAddress = nullptr;
    out.targetObject = nullptr;
    out.bindType = kUnbound;
    return -1;
}

// The first script component whose class is, or derives from, the script's.
ManagedBehaviour* FindScriptComponent(GameObject& gameObject, InstanceID scriptID)
{
    Object* scriptObject = FindObjectByInstanceID(scriptID);
    // The ID may name an object of another type, so the type is checked before the cast.
    ManagedScript* script = scriptObject != nullptr && scriptObject->IsDerivedFrom(TypeOf<ManagedScript>()) ? static_cast<ManagedScript*>(scriptObject) : nullptr;
    ScriptingClassPtr wanted = script != nullptr ? script->GetClass() : nullptr;
    if (wanted == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(TypeOf<ManagedBehaviour>()))
            continue;
        ManagedBehaviour& behaviour = static_cast<ManagedBehaviour&>(component);
        ScriptingClassPtr klass = behaviour.GetClass();
        // A derived class is accepted because it holds the base's fields too. Components are tried
        // in their order on the GameObject, so the first fit wins even if a later one has the
        // exact class.
        if (klass != nullptr && (klass == wanted || IsManagedSubclassOf(klass, wanted)))
            return &behaviour;
    }
    return nullptr;
}

// Reads a float curve as on or off: 0.0005 is off, 0.5 and -1 are on. The bounds themselves count
// as off, and so does NaN, for which both comparisons fail.
bool NonZero(float value)
{
    return value < -0.001f || value > 0.001f;
}
} // namespace

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_Registrations(kMemDynamicArray),
      m_BindingsByCustomType(kMemDynamicArray),
      m_NativeTables(kMemDynamicArray),
      m_ScriptTables(kMemDynamicArray),
      m_IsActiveHash(ComputeCRC32("m_IsActive", 10))
{
    // Indexed by custom type directly. Slot 0 stays empty, since a custom type of 0 in a binding
    // means that it has none.
    m_BindingsByCustomType.resize_filled(kCustomBindingSlots, nullptr);
    // One slot per registered class: the registry may hold IDs above any fixed count.
    m_NativeTables.resize_filled(size_t(TypeRegistry::GetHighestClassID()) + 1, nullptr);
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    // Slots of classes that were never bound are null, which FreeTable accepts. The custom
    // bindings are not deleted: the cache only borrows them from whoever registered them.
    for (GenericPropertyTable* table : m_NativeTables)
        FreeTable(table);
    ClearScriptTables();
}

bool GenericAnimationBindingCache::RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    // The type is used as an index and later stored in a byte, and 0 is reserved, so a bad one is
    // refused before anything is recorded.
    if (customType <= 0 || customType >= kCustomBindingSlots || binding == nullptr)
    {
        ErrorString(Format("Animation binding of class %d refused: custom type %d is outside 1 to %d.", classID, customType, kCustomBindingSlots - 1));
        return false;
    }
    // The class and type pair is kept apart from the pointer: several classes may share a custom
    // type, and the pointer registered last for the type serves them all.
    m_Registrations.push_back({classID, customType});
    m_BindingsByCustomType[size_t(customType)] = binding;
    return true;
}

void GenericAnimationBindingCache::UnregisterIAnimationBinding(int32_t classID, int32_t customType)
{
    if (customType <= 0 || customType >= kCustomBindingSlots)
        return;
    m_BindingsByCustomType[size_t(customType)] = nullptr;
    for (size_t i = 0; i < m_Registrations.size();)
    {
        // An erase moves the next entry to this index, so i advances only when nothing was
        // removed.
        if (m_Registrations[i].classID == classID && m_Registrations[i].customType == customType)
            m_Registrations.erase(m_Registrations.begin() + i);
        else
            ++i;
    }
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int32_t customType) const
{
    // Null for 0, for a type out of range and for an empty slot, so callers need just one test.
    return customType > 0 && customType < kCustomBindingSlots ? m_BindingsByCustomType[size_t(customType)] : nullptr;
}

// Describes a curve without needing a target object. The muscle attributes are tried first, then
// the registered custom bindings; if neither claims the attribute, customType stays 0 and the
// attribute hash is matched against field tables at bind time.
void GenericAnimationBindingCache::CreateGenericBinding(const std::string& path, int32_t classID, InstanceID script, const std::string& attribute,
                                                        bool isPPtrCurve, GenericBinding& out) const
{
    out = GenericBinding();
    out.path = ComputeCRC32(path.data(), path.size());
    out.attribute = ComputeCRC32(attribute.data(), attribute.size());
    out.classID = uint16_t(classID);
    out.script = script;
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    if (classID == ClassID::Animator && !isPPtrCurve)
    {
        const int slot = vantim::FindMuscleClipAttribute(out.attribute);
        if (slot >= 0)
        {
            // The slot number replaces the hash. For slot 7, attribute becomes 7, so it must not
            // be compared with name hashes afterwards; IsMuscleBinding tells the two apart.
            out.attribute = uint32_t(slot);
            out.customType = kBindMuscle;
            return;
        }
    }
    // Without a registered class there is nothing to match registrations against, and the hashes
    // set so far stand as the result.
    if (classID < 0 || uint32_t(classID) > TypeRegistry::GetHighestClassID())
        return;
    const TypeRecord* type = FindTypeByClassID(classID);
    if (type == nullptr)
        return;
    for (const Registration& registration : m_Registrations)
    {
        const TypeRecord* registered = FindTypeByClassID(registration.classID);
        IAnimationBinding* binding = GetCustomBinding(registration.customType);
        // A registration also serves classes derived from its own. One whose custom slot has been
        // emptied is passed over.
        if (registered == nullptr || binding == nullptr || !type->IsDerivedFrom(registered))
            continue;
        // The first binding to accept the attribute wins, so the order of registration decides
        // between overlapping ones.
        if (binding->GenerateBinding(attribute, isPPtrCurve, out))
        {
            out.customType = uint8_t(registration.customType);
            return;
        }
    }
}

// Returns the kind of value bound, or -1 when the target is absent or doesn't fit. The custom type
// is tested first because it overrides the class: such a binding may also name a script or a
// component.
int32_t GenericAnimationBindingCache::BindCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, out);
    if (binding.classID == ClassID::ManagedBehaviour)
        return BindScript(binding, transform, out);
    // An Animator attribute has no field to write, so the curve is reported as a float while out
    // stays as the caller passed it.
    if (binding.classID == ClassID::Animator)
        return kBindingResultFloat;
    if (binding.classID == ClassID::GameObject)
    {
        // The animated root's own activity is never animated.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || transform.GetGameObjectPtr() == nullptr)
            return -1;
        // No address is given: the setter switches the object through SetActive instead of writing
        // a flag directly.
        out.bindType = kBindGameObjectActive;
        out.valueAddress = nullptr;
        out.targetObject = transform.GetGameObjectPtr();
        return kBindingResultBool;
    }
    return BindNative(binding, transform, out);
}

int32_t GenericAnimationBindingCache::BindPPtrCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, out);
    if (binding.classID == ClassID::ManagedBehaviour)
        return BindScript(binding, transform, out);
    // References in native components can be animated only through a custom binding; the field
    // tables hold none for them.
    return -1;
}

int32_t GenericAnimationBindingCache::BindNative(const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    const TypeRecord* type = FindTypeByClassID(binding.classID);
    GameObject* gameObject = transform.GetGameObjectPtr();
    // The class ID indexes the table slots below, so it is checked against their number as well as
    // the type lookup.
    if (type == nullptr || gameObject == nullptr || binding.classID >= m_NativeTables.size())
        return -1;
    Norva::Component* component = gameObject->QueryComponentByType(type);
    if (component == nullptr)
        return -1;
    // A reference to the slot itself, so that the assignment below stores the table for later
    // binds. If building fails, the slot stays null and the next bind tries again.
    GenericPropertyTable*& table = m_NativeTables[binding.classID];
    if (table == nullptr)
        table = BuildNativeTable(*component);
    if (table == nullptr)
        return -1;
    // Offsets in a native table count from the component, so the component is both the target and
    // the base.
    return LookUp(*table, binding, *component, component, out);
}

int32_t GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    ManagedBehaviour* behaviour = gameObject != nullptr ? FindScriptComponent(*gameObject, binding.script) : nullptr;
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    // Without a managed instance there is no memory for a field address to point into.
    if (instance == nullptr)
    {
        out.bindType = kUnbound;
        return -1;
    }
    ScriptingClassPtr klass = behaviour->GetClass();
    GenericPropertyTable* table = nullptr;
    // Script tables are keyed by the managed class, not by the script: two bindings that reach the
    // same class share one table.
    for (GenericPropertyTable* candidate : m_ScriptTables)
        if (candidate->managedClass == klass)
            table = candidate;
    if (table == nullptr)
    {
        std::vector<GenericPropertyRecord> records;
        CollectManagedFields(klass, CrcInit(), 0, 0, records);
        table = MakeTable(klass, ClassID::ManagedBehaviour, records);
        if (table == nullptr)
            return -1;
        m_ScriptTables.push_back(table);
    }
    // The address is formed from the managed instance, but the target is the engine object, which
    // is the one notified after a write.
    return LookUp(*table, binding, *behaviour, instance, out);
}

// Resolves the target component as the other paths do, then leaves it to the registered handler to
// accept the attribute. No field table is involved.
int32_t GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return -1;
    Object* target = nullptr;
    if (binding.classID == ClassID::ManagedBehaviour)
        target = FindScriptComponent(*gameObject, binding.script);
    else if (const TypeRecord* type = FindTypeByClassID(binding.classID))
        target = gameObject->QueryComponentByType(type);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (target == nullptr || custom == nullptr)
        return -1;
    // Filled apart from out, so a handler that refuses leaves the caller's curve untouched.
    BoundCurve candidate;
    // The custom type serves as the bind type. The setters and getters have no case of their own
    // for it and reach the handler through their default branch.
    candidate.bindType = binding.customType;
    candidate.customBinding = custom;
    candidate.targetObject = target;
    const int32_t result = custom->BindValue(*target, binding, candidate);
    if (result != -1)
        out = candidate;
    return result;
}

// The tables hold class pointers and field offsets, so they are of use only as long as those
// managed classes stay loaded. Later binds build them anew.
void GenericAnimationBindingCache::ClearScriptTables()
{
    for (GenericPropertyTable* table : m_ScriptTables)
        FreeTable(table);
    m_ScriptTables.clear();
}

GenericAnimationBindingCache* GetGenericAnimationBindingCache()
{
    return s_BindingCache;
}

void CreateGenericAnimationBindingCache()
{
    // A second call keeps the existing cache along with its registrations and tables.
    if (s_BindingCache == nullptr)
        s_BindingCache = NORVA_NEW(GenericAnimationBindingCache, kMemAnimation)();
}

void DestroyGenericAnimationBindingCache()
{
    NORVA_DELETE(s_BindingCache, kMemAnimation);
    // Cleared so that the getter returns null from here on and a later create starts afresh.
    s_BindingCache = nullptr;
}

bool IsMuscleBinding(const GenericBinding& binding)
{
    // These two values are what CreateGenericBinding sets once it has found a muscle slot;
    // attribute is then that slot.
    return binding.classID == ClassID::Animator && binding.customType == kBindMuscle;
}

void CheckBoundFieldInsideObject(const BoundCurve& bound, size_t fieldSize)
{
#ifndef NDEBUG
    // Script fields live in the managed instance, not in the engine object.
    if (bound.targetObject == nullptr || bound.targetObject->IsDerivedFrom(TypeOf<ManagedBehaviour>()))
        return;
    const TypeRecord* type = bound.targetObject->GetTypeRecord();
    const uint8_t* start = reinterpret_cast<const uint8_t*>(bound.targetObject);
    const uint8_t* field = static_cast<const uint8_t*>(bound.valueAddress);
    // The end of the field counts too: in an object of 200 bytes, a 4-byte field may start at 196
    // but not at 197. Builds with NDEBUG check nothing.
    assert(type != nullptr && field >= start && field + fieldSize <= start + type->size && "animated field outside its object");
#else
    (void)bound;
    (void)fieldSize;
#endif
}

// Returns true only when a field written directly has changed, which tells ApplyWithNotification
// to notify the target. Activity and custom bindings go through a call of their own and return
// false.
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
        case kBindFloat:
        {
            CheckBoundFieldInsideObject(bound, sizeof(float));
            float* field = static_cast<float*>(bound.valueAddress);
            const bool changed = *field != value;
            *field = value;
            return changed;
        }
        case kBindBool:
        {
            CheckBoundFieldInsideObject(bound, 1);
            uint8_t* field = static_cast<uint8_t*>(bound.valueAddress);
            // Normalized before the comparison: 0.5 stores 1, and a field that already holds 1 is
            // reported as unchanged.
            const uint8_t stored = NonZero(value) ? 1 : 0;
            const bool changed = *field != stored;
            *field = stored;
            return changed;
        }
        case kBindGameObjectActive:
            if (bound.targetObject != nullptr && bound.targetObject->Is<GameObject>())
                static_cast<GameObject*>(bound.targetObject)->SetActive(NonZero(value));
            return false;
        default:
            // An unbound curve lands here as well, and without a handler nothing is written.
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

bool SetBoundCurvePPtrValue(const BoundCurve& bound, InstanceID value)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(bound.valueAddress);
        Object* object = FindObjectByInstanceID(value);
        // An ID that names no object writes a null reference, so a curve can also clear the field.
        ScriptingObjectPtr wrapper = object != nullptr ? GetManagedWrapper(object) : nullptr;
        const bool changed = *field != wrapper;
        *field = wrapper;
        return changed;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, value);
    return false;
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.bindType)
    {
        case kBindFloat:
            return *static_cast<const float*>(bound.valueAddress);
        case kBindBool:
            // Every nonzero byte reads as 1, so what the setter stored comes back as exactly 0 or
            // 1.
            return *static_cast<const uint8_t*>(bound.valueAddress) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive:
            return bound.targetObject != nullptr && bound.targetObject->Is<GameObject>() && static_cast<GameObject*>(bound.targetObject)->IsSelfActive()
                       ? 1.0f
                       : 0.0f;
        default:
            // A curve without a handler reads as 0.
            return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

InstanceID GetBoundCurvePPtrValue(const BoundCurve& bound)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        ScriptingObjectPtr reference = *static_cast<ScriptingObjectPtr*>(bound.valueAddress);
        // A null reference reads as kInstanceIDNone, the counterpart of the null that the setter
        // writes for a missing object.
        return reference != nullptr ? GetInstanceIDFromManaged(reference) : kInstanceIDNone;
    }
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : kInstanceIDNone;
}

namespace
{
// Writes the curves in order and notifies each changed target after its run of neighbouring
// curves. Grouping the curves by target keeps the calls few: changed curves on A, A, B, A give
// three notifications, for A, B and A again.
template<class Setter>
void ApplyWithNotification(const BoundCurve* curves, size_t count, Setter set)
{
    Object* current = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        const BoundCurve& bound = curves[i];
        // set runs the write itself, so an unchanged value ends here and causes no notification.
        if (bound.bindType == kUnbound || !set(bound, i))
            continue;
        if (bound.targetObject != current)
        {
            // The target changes, so the run before it is complete and its object can take in all
            // its new values at once.
            if (current != nullptr)
                current->AwakeAfterLoad(16);
            current = bound.targetObject;
        }
    }
    // The last run has no following target to trigger its notification.
    if (current != nullptr)
        current->AwakeAfterLoad(16);
}
} // namespace

void ApplyBoundFloatValues(const BoundCurve* curves, size_t count, const float* values)
{
    // Values are matched by position: an unbound curve is skipped but still takes up its entry, so
    // values needs count entries.
    ApplyWithNotification(curves, count, [values](const BoundCurve& bound, size_t i) { return SetBoundCurveFloatValue(bound, values[i]); });
}

void ApplyBoundPPtrValues(const BoundCurve* curves, size_t count, const int32_t* values)
{
    // Here the values are instance IDs, matched by position in the same way.
    ApplyWithNotification(curves, count, [values](const BoundCurve& bound, size_t i) { return SetBoundCurvePPtrValue(bound, values[i]); });
}
