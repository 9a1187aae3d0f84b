/*
 * Holds the table of native class records and answers lookups by class ID, name and runtime type
 * index. CreateTypeRegistry allocates the shared Registry, registration fills the records and
 * maps, and InitializeAllTypes builds a temporary tree from the base pointers and numbers it
 * depth-first; after that, registration is refused. Derived-type queries then read a slice of the
 * numbered array instead of following base pointers. The records belong to their classes, and the
 * registry owns only the placeholders it creates for unregistered class IDs. Only the placeholder
 * code takes a lock, so registration and numbering must not overlap with other use.
 */
#include "Runtime/core/object/TypeRegistry.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include <sparsehash/dense_hash_map>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

struct ClassIDHash
{
    size_t operator()(int32_t classID) const
    {
        uint32_t value = static_cast<uint32_t>(classID);
        uint64_t hash = kFnvOffsetBasis;
        // Bytes go in from highest to lowest: class ID 258 feeds 0, 0, 1, 2. The shift is signed
        // so that the loop can end at -8.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            hash ^= (value >> shift) & 0xFFu;
            hash *= kFnvPrime;
        }
        return static_cast<size_t>(hash);
    }
};

// Hashes the characters and not the pointer, so two copies of one name find the same entry. It has
// to agree with NameEqual: names that compare equal must hash equal.
struct NameHash
{
    size_t operator()(const char* name) const
    {
        uint64_t hash = kFnvOffsetBasis;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        {
            hash ^= *p;
            hash *= kFnvPrime;
        }
        return static_cast<size_t>(hash);
    }
};

struct NameEqual
{
    bool operator()(const char* a, const char* b) const { return a == b || std::strcmp(a, b) == 0; }
};

typedef google::dense_hash_map<int32_t, TypeRecord*, ClassIDHash, std::equal_to<int32_t>,
                               SparseHashAllocator<std::pair<const int32_t, TypeRecord*>, kMemBaseObject>>
    ClassIDMap;
// The map keeps the name pointers without copying the text, so a registered name must stay valid
// and unchanged for as long as the registry lives.
typedef google::dense_hash_map<const char*, TypeRecord*, NameHash, NameEqual,
                               SparseHashAllocator<std::pair<const char* const, TypeRecord*>, kMemBaseObject>>
    NameMap;

// The class-ID maps reserve -1 as their empty key; the name map reserves "".
constexpr int32_t kClassIDMapEmptyKey = -1;

// One class's callbacks; a null member means the class has none of that kind.
struct ClassCallbacks
{
    ClassCallbackFunction* initialize;
    ClassCallbackFunction* postInitialize;
    ClassCallbackFunction* cleanup;
};

// Both ends of each range are included, hence the + 1: direct class IDs 0 to 364 need 365 entries.
constexpr int kClassIndexTableSize = ClassID::kLargestDirectClassID + 1;
constexpr int kPseudoIndexTableSize = ClassID::kLastPseudoClassID - ClassID::kFirstPseudoClassID + 1;

struct Registry
{
    Registry()
        : callbacks(kMemBaseObject)
        , codeOnly(kMemBaseObject)
        , runtimeTypes(kMemBaseObject)
    {
        // dense_hash_map needs its empty key before the first insertion, and that key can then be
        // neither stored nor looked up. This is why the functions below test for class ID -1
        // before they touch a map.
        classIDMap.set_empty_key(kClassIDMapEmptyKey);
        nameMap.set_empty_key("");
        placeholderMap.set_empty_key(kClassIDMapEmptyKey);
        // With a count of 0, Contains is false for whatever index is asked, so an entry that was
        // never filled matches no type.
        for (RuntimeTypeIndexRange& range : classIndex)
            range = {kInvalidRuntimeTypeIndex, 0};
        for (RuntimeTypeIndexRange& range : pseudoIndex)
            range = {kInvalidRuntimeTypeIndex, 0};
    }

    // Deletes the placeholders only. The records in the other maps are static objects of their
    // classes and must not be freed here.
    ~Registry()
    {
        for (ClassIDMap::iterator it = placeholderMap.begin(); it != placeholderMap.end(); ++it)
            NORVA_DELETE(it->second, kMemBaseObject);
        if (placeholderForEmptyKey != nullptr)
            NORVA_DELETE(placeholderForEmptyKey, kMemBaseObject);
    }

    ClassIDMap classIDMap;
    NameMap nameMap;
    ClassIDMap placeholderMap;
    TypeRecord* placeholderForEmptyKey = nullptr;  // class ID -1 cannot be a map key
    // Guards placeholderMap and placeholderForEmptyKey, the members that a lookup may change.
    std::shared_mutex placeholderLock;
    uint32_t highestClassID = 0;
    // Indexed by class ID, with empty entries in the gaps. It reaches only as far as the highest
    // class ID that has a callback.
    dynamic_array<ClassCallbacks> callbacks;
    // These types are in neither map, so numbering finds them through this list.
    dynamic_array<TypeRecord*> codeOnly;
    RuntimeTypeIndexRange classIndex[kClassIndexTableSize];
    RuntimeTypeIndexRange pseudoIndex[kPseudoIndexTableSize];
    // Indexed by runtime type index; empty until InitializeAllTypes fills it.
    dynamic_array<const TypeRecord*> runtimeTypes;
    bool typesInitialized = false;
};

Registry* s_Registry = nullptr;

const char* TypeNameOrEmpty(const char* name)
{
    return name != nullptr ? name : "";
}

// Folds only A to Z; other bytes must match exactly. The mismatch test comes before the end test,
// so neither string is read past its terminator: "Mesh" against "MeshFilter" stops at the fifth
// byte, 0 against 'f'.
bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// The member pointer picks which of the three callbacks this pass runs. Cleanup also goes upwards
// through the class IDs, not in reverse.
void RunClassCallbacks(ClassCallbackFunction* ClassCallbacks::*member)
{
    if (s_Registry == nullptr)
        return;
    // Index by index: a callback never registers types, but reading the size
    // each time keeps the walk safe if the table grows.
    for (size_t classID = 0; classID < s_Registry->callbacks.size(); ++classID)
    {
        ClassCallbackFunction* function = s_Registry->callbacks[classID].*member;
        if (function != nullptr)
            function();
    }
}

// --- numbering ---

struct TypeNode
{
    TypeRecord* record;
    // Links are positions in the node array, -1 for none. Positions survive a reallocation of the
    // array, which pointers would not.
    int firstChild;
    int nextSibling;
};

// A linear search, run at least once for each record added, so the cost of building the tree grows
// with the square of the type count. It runs only while numbering.
int FindNode(const dynamic_array<TypeNode>& nodes, const TypeRecord* record)
{
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (nodes[i].record == record)
            return static_cast<int>(i);
    }
    return -1;
}

// Adds the record (its base chain first) and links it into its parent's
// children in byte-wise name order. Returns the node, or -1 when the record
// cannot be placed.
int AddNode(dynamic_array<TypeNode>& nodes, dynamic_array<int>& roots, TypeRecord* record, int depth)
{
    int existing = FindNode(nodes, record);
    if (existing >= 0)
        return existing;
    // A record that registration never filled still has a null name. The depth limit ends the
    // recursion if base pointers form a loop, which FindNode cannot detect because a node is added
    // only after its bases.
    if (record->name == nullptr || depth > 256)
    {
        ErrorString(Format("Class ID %d derives from a class that was never registered; it is left unnumbered.", record->classID));
        return -1;
    }

    int parent = -1;
    if (record->base != nullptr)
    {
        parent = AddNode(nodes, roots, const_cast<TypeRecord*>(record->base), depth + 1);
        // A type whose base cannot be placed is dropped too, so a whole broken branch stays
        // unnumbered.
        if (parent < 0)
            return -1;
    }

    int index = static_cast<int>(nodes.size());
    nodes.push_back(TypeNode{record, -1, -1});
    if (parent < 0)
    {
        roots.push_back(index);
        return index;
    }

    // Taken after the push_back above, which may move the nodes; a link pointer obtained earlier
    // could dangle.
    int* link = &nodes[parent].firstChild;
    // Stops at the first sibling whose name is not smaller. With children "Camera" and "Light", a
    // new "Collider" passes "Camera" and goes in before "Light". Sibling order thus does not
    // depend on hash map order, as long as the names differ.
    while (*link >= 0 && std::strcmp(nodes[*link].record->name, record->name) < 0)
        link = &nodes[*link].nextSibling;
    nodes[index].nextSibling = *link;
    *link = index;
    return index;
}

// Gives the node its index before its children, then sums the subtree sizes. For Object with
// children A and B, where A has child C, the indices are Object 0, A 1, C 2, B 3 and the counts 4,
// 2, 1, 1. A's range test accepts 1 and 2; B gives 3 - 1 = 2, which is not below 2, and Object
// gives 0 - 1, which wraps to a huge value and fails.
uint32_t NumberNode(dynamic_array<TypeNode>& nodes, int node, uint32_t& nextIndex)
{
    TypeRecord* record = nodes[node].record;
    record->runtimeTypeIndex = nextIndex++;
    uint32_t count = 1;
    for (int child = nodes[node].firstChild; child >= 0; child = nodes[child].nextSibling)
        count += NumberNode(nodes, child, nextIndex);
    record->descendantCount = count;
    return count;
}
} // namespace

// --- registry lifetime ---

void CreateTypeRegistry()
{
    // A second call keeps the existing registry and everything registered in it.
    if (s_Registry == nullptr)
        s_Registry = NORVA_NEW(Registry, kMemBaseObject)();
}

void DestroyTypeRegistry()
{
    if (s_Registry != nullptr)
    {
        NORVA_DELETE(s_Registry, kMemBaseObject);
        // Cleared so that later lookups return their empty answers and CreateTypeRegistry can
        // start again.
        s_Registry = nullptr;
    }
}

// --- registration ---

void TypeRegistry::RegisterType(const TypeRegistrationDescriptor& d)
{
    if (s_Registry == nullptr)
    {
        ErrorString("Types cannot be registered before the object system is initialized.");
        return;
    }
    if (d.record == nullptr || d.name == nullptr || d.name[0] == 0 || d.classID == kClassIDMapEmptyKey)
    {
        ErrorString(Format("Invalid type registration (class ID %d, name '%s').", d.classID, TypeNameOrEmpty(d.name)));
        return;
    }
    if (s_Registry->typesInitialized)
    {
        // Its record could never be numbered and every type test on it would fail.
        ErrorString(Format("Class %s (ClassID %d) was registered after the types were numbered; it is ignored.", d.name, d.classID));
        return;
    }

    ClassIDMap::iterator existing = s_Registry->classIDMap.find(d.classID);
    if (existing != s_Registry->classIDMap.end())
    {
        ErrorString(Format("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                           d.classID, d.name, TypeNameOrEmpty(existing->second->name)));
    }

    TypeRecord* record = d.record;
    // Only the base's address is stored. Numbering is the first to read through it, so a derived
    // class may register before its base.
    record->base = d.base;
    record->factory = d.factory;
    record->name = d.name;
    record->nameSpace = d.nameSpace != nullptr ? d.nameSpace : "";
    record->classID = d.classID;
    record->size = d.size;
    record->runtimeTypeIndex = d.runtimeTypeIndex;
    record->descendantCount = d.descendantCount;
    record->isAbstract = d.isAbstract;

    // The insertion may rehash the map, so the iterator found above must not be used from here on.
    s_Registry->classIDMap[d.classID] = record;
    if (static_cast<uint32_t>(d.classID) > s_Registry->highestClassID)
        s_Registry->highestClassID = static_cast<uint32_t>(d.classID);

    if (d.initializeClass != nullptr || d.postInitializeClass != nullptr || d.cleanupClass != nullptr)
    {
        if (d.classID < 0)
        {
            ErrorString(Format("Class %s has a negative class ID; its class callbacks are ignored.", d.name));
        }
        else
        {
            // The table is indexed by class ID: class ID 20 needs 21 entries, and those added on
            // the way are empty.
            size_t needed = static_cast<size_t>(d.classID) + 1;
            if (s_Registry->callbacks.size() < needed)
                s_Registry->callbacks.resize_filled(needed, ClassCallbacks{nullptr, nullptr, nullptr});
            // Tests the size again, so nothing is written if the table did not reach the needed
            // size.
            if (s_Registry->callbacks.size() >= needed)
                s_Registry->callbacks[d.classID] = ClassCallbacks{d.initializeClass, d.postInitializeClass, d.cleanupClass};
        }
    }

    // A later class with the same name takes over the entry, so a lookup by name finds the last
    // one registered.
    s_Registry->nameMap[record->name] = record;
}

void TypeRegistry::RegisterCodeOnlyType(const TypeRegistrationDescriptor& d)
{
    // A base is required here, unlike in RegisterType, so a code-only type is always placed below
    // another type and never becomes a root.
    if (s_Registry == nullptr || s_Registry->typesInitialized || d.record == nullptr || d.name == nullptr || d.name[0] == 0 ||
        d.base == nullptr)
    {
        ErrorString(Format("Invalid code-only type registration ('%s').", TypeNameOrEmpty(d.name)));
        return;
    }
    TypeRecord* record = d.record;
    record->base = d.base;
    record->factory = d.factory;
    record->name = d.name;
    record->nameSpace = d.nameSpace != nullptr ? d.nameSpace : "";
    // The maps' reserved key, shared by all code-only types, so no class ID lookup can reach one.
    record->classID = kClassIDMapEmptyKey;
    record->size = d.size;
    record->runtimeTypeIndex = kInvalidRuntimeTypeIndex;
    record->descendantCount = 0;
    record->isAbstract = d.isAbstract;
    s_Registry->codeOnly.push_back(record);
}

void TypeRegistry::RegisterPseudoType(int32_t classID, TypeRecord* record, const char* name, const char* nameSpace)
{
    // Fields not set below stay zero: no base, no factory, no callbacks and size 0. Without a base
    // the type becomes a root of its own when numbered.
    TypeRegistrationDescriptor d = {};
    d.name = name;
    d.nameSpace = nameSpace;
    d.classID = classID;
    d.runtimeTypeIndex = kInvalidRuntimeTypeIndex;
    d.record = record;
    RegisterType(d);
}

void TypeRegistry::InitializeClasses()
{
    RunClassCallbacks(&ClassCallbacks::initialize);
}

void TypeRegistry::PostInitializeClasses()
{
    RunClassCallbacks(&ClassCallbacks::postInitialize);
}

void TypeRegistry::CleanupClasses()
{
    RunClassCallbacks(&ClassCallbacks::cleanup);
}

uint32_t TypeRegistry::GetClassCallbackKinds(int32_t classID)
{
    // The sign is tested before the cast, which would turn a negative class ID into a huge index.
    if (s_Registry == nullptr || classID < 0 || static_cast<size_t>(classID) >= s_Registry->callbacks.size())
        return 0;
    const ClassCallbacks& entry = s_Registry->callbacks[classID];
    return (entry.initialize != nullptr ? kClassInitialize : 0u) | (entry.postInitialize != nullptr ? kClassPostInitialize : 0u) |
           (entry.cleanup != nullptr ? kClassCleanup : 0u);
}

bool TypeRegistry::AreTypesInitialized()
{
    return s_Registry != nullptr && s_Registry->typesInitialized;
}

uint32_t TypeRegistry::GetHighestClassID()
{
    return s_Registry != nullptr ? s_Registry->highestClassID : 0;
}

void InitializeAllTypes()
{
    if (s_Registry == nullptr)
        return;
    Registry& registry = *s_Registry;

    dynamic_array<TypeNode> nodes(kMemTempAlloc);
    dynamic_array<int> roots(kMemTempAlloc);
    // Sized for the registered types up front, so adding nodes seldom or never has to move the
    // array.
    nodes.reserve(registry.classIDMap.size() + registry.codeOnly.size());

    // Object goes in first so that, having no base, it is the first root and receives index 0.
    ClassIDMap::iterator objectEntry = registry.classIDMap.find(ClassID::Object);
    if (objectEntry != registry.classIDMap.end())
        AddNode(nodes, roots, objectEntry->second, 0);
    // Map order is arbitrary, but AddNode adds missing bases first and returns the existing node
    // for a record already placed.
    for (ClassIDMap::iterator it = registry.classIDMap.begin(); it != registry.classIDMap.end(); ++it)
        AddNode(nodes, roots, it->second, 0);
    for (TypeRecord* record : registry.codeOnly)
        AddNode(nodes, roots, record, 0);

    // Records that AddNode refused are not reached by the numbering below. Resetting them first
    // leaves them with count 0, so type tests against them fail.
    for (ClassIDMap::iterator it = registry.classIDMap.begin(); it != registry.classIDMap.end(); ++it)
    {
        it->second->runtimeTypeIndex = kInvalidRuntimeTypeIndex;
        it->second->descendantCount = 0;
    }
    for (TypeRecord* record : registry.codeOnly)
    {
        record->runtimeTypeIndex = kInvalidRuntimeTypeIndex;
        record->descendantCount = 0;
    }
    uint32_t nextIndex = 0;
    for (int root : roots)
        NumberNode(nodes, root, nextIndex);

    registry.runtimeTypes.clear();
    // Numbering gives each node a distinct index below nextIndex, so the loop below fills every
    // slot.
    registry.runtimeTypes.resize_filled(nextIndex, nullptr);
    for (const TypeNode& node : nodes)
        registry.runtimeTypes[node.record->runtimeTypeIndex] = node.record;

    for (RuntimeTypeIndexRange& range : registry.classIndex)
        range = {kInvalidRuntimeTypeIndex, 0};
    for (RuntimeTypeIndexRange& range : registry.pseudoIndex)
        range = {kInvalidRuntimeTypeIndex, 0};
    // Copies each range into the direct tables so that GetRuntimeTypeIndexRange needs no hash
    // lookup. Types outside both class ID ranges keep their range only in their record.
    for (const TypeNode& node : nodes)
    {
        int32_t classID = node.record->classID;
        RuntimeTypeIndexRange range = {node.record->runtimeTypeIndex, node.record->descendantCount};
        if (classID >= 0 && classID < kClassIndexTableSize)
            registry.classIndex[classID] = range;
        else if (classID >= ClassID::kFirstPseudoClassID && classID <= ClassID::kLastPseudoClassID)
            registry.pseudoIndex[classID - ClassID::kFirstPseudoClassID] = range;
    }
    // From here on both registration functions refuse new types.
    registry.typesInitialized = true;
}

// --- lookups ---

const TypeRecord* FindTypeByClassID(int32_t classID)
{
    if (s_Registry == nullptr || classID == kClassIDMapEmptyKey)
        return nullptr;
    ClassIDMap::const_iterator it = s_Registry->classIDMap.find(classID);
    return it != s_Registry->classIDMap.end() ? it->second : nullptr;
}

const TypeRecord* FindTypeByClassIDAny(int32_t classID)
{
    return FindTypeByClassID(classID);
}

const TypeRecord* FindTypeByClassIDOrUnregistered(int32_t classID)
{
    if (s_Registry == nullptr)
        return nullptr;
    Registry& registry = *s_Registry;
    {
        // Requests for a placeholder that already exists share this lock, so loading threads do
        // not block each other once it has been created.
        std::shared_lock<std::shared_mutex> readLock(registry.placeholderLock);
        if (classID == kClassIDMapEmptyKey)
        {
            if (registry.placeholderForEmptyKey != nullptr)
                return registry.placeholderForEmptyKey;
        }
        else
        {
            ClassIDMap::const_iterator it = registry.placeholderMap.find(classID);
            if (it != registry.placeholderMap.end())
                return it->second;
        }
    }

    // Allocated with no lock held. A std::shared_mutex cannot be upgraded from shared to
    // exclusive, so another thread may create the same placeholder before the lock below is taken.
    TypeRecord* created = NORVA_NEW(TypeRecord, kMemBaseObject)();
    *created = TypeRecord{nullptr, nullptr, "[UNREGISTERED]", "", classID, -1, kInvalidRuntimeTypeIndex, 0, false};

    std::unique_lock<std::shared_mutex> writeLock(registry.placeholderLock);
    TypeRecord** slot;
    if (classID == kClassIDMapEmptyKey)
    {
        slot = &registry.placeholderForEmptyKey;
    }
    else
    {
        // Inserting null leaves an existing entry as it is, so a non-null slot means another
        // thread has already filled it. The slot may move at the next rehash and is used only
        // under the lock; the record it points to does not move.
        std::pair<ClassIDMap::iterator, bool> inserted = registry.placeholderMap.insert(ClassIDMap::value_type(classID, nullptr));
        slot = &inserted.first->second;
    }
    if (*slot != nullptr)
    {
        // Another thread got there first.
        NORVA_DELETE(created, kMemBaseObject);
        return *slot;
    }
    *slot = created;
    return created;
}

const TypeRecord* TypeRegistry::FindByName(const char* name, bool caseInsensitive)
{
    if (s_Registry == nullptr || name == nullptr || name[0] == 0)
        return nullptr;
    if (!caseInsensitive)
    {
        NameMap::const_iterator it = s_Registry->nameMap.find(name);
        return it != s_Registry->nameMap.end() ? it->second : nullptr;
    }
    // Ignoring case rules out the hash, so this walks the whole map. If several names differ only
    // in case, table order decides which is returned.
    for (NameMap::const_iterator it = s_Registry->nameMap.begin(); it != s_Registry->nameMap.end(); ++it)
    {
        if (EqualsIgnoringCase(it->first, name))
            return it->second;
    }
    return nullptr;
}

int32_t ClassNameToClassID(const char* name)
{
    const TypeRecord* type = TypeRegistry::FindByName(name, false);
    // Code-only types are not in the name map, so they also give -1.
    return type != nullptr ? type->classID : -1;
}

const char* ClassIDToName(int32_t classID)
{
    const TypeRecord* type = FindTypeByClassID(classID);
    return type != nullptr ? TypeNameOrEmpty(type->name) : "";
}

uint32_t GetRuntimeTypeCount()
{
    return s_Registry != nullptr ? static_cast<uint32_t>(s_Registry->runtimeTypes.size()) : 0;
}

const TypeRecord* GetTypeByRuntimeTypeIndex(uint32_t index)
{
    if (s_Registry == nullptr || index >= s_Registry->runtimeTypes.size())
        return nullptr;
    return s_Registry->runtimeTypes[index];
}

RuntimeTypeIndexRange GetRuntimeTypeIndexRange(int32_t classID)
{
    if (s_Registry != nullptr)
    {
        // Before numbering, the tables still hold the invalid range with count 0, so an early
        // caller gets a range that contains nothing.
        if (classID >= 0 && classID < kClassIndexTableSize)
            return s_Registry->classIndex[classID];
        if (classID >= ClassID::kFirstPseudoClassID && classID <= ClassID::kLastPseudoClassID)
            return s_Registry->pseudoIndex[classID - ClassID::kFirstPseudoClassID];
    }
    return RuntimeTypeIndexRange{kInvalidRuntimeTypeIndex, 0};
}

// A subtree fills consecutive slots, so type index 1 with count 2 yields slots 1 and 2. The type
// itself comes first, unless onlyConcrete is set and it is abstract. An unnumbered type adds
// nothing.
void FindAllDerivedTypes(const TypeRecord* type, dynamic_array<const TypeRecord*>& out, bool onlyConcrete)
{
    if (s_Registry == nullptr || type == nullptr || type->descendantCount == 0)
        return;
    const dynamic_array<const TypeRecord*>& types = s_Registry->runtimeTypes;
    if (type->runtimeTypeIndex >= types.size())
        return;
    // An upper bound: abstract types are counted even when onlyConcrete skips them.
    out.reserve(out.size() + type->descendantCount);
    uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t i = type->runtimeTypeIndex; i < end && i < types.size(); ++i)
    {
        if (!onlyConcrete || !types[i]->isAbstract)
            out.push_back(types[i]);
    }
}

void TypeRegistry::FindAllDerivedClassIDs(int32_t classID, dynamic_array<int32_t>& out, bool onlyConcrete)
{
    const TypeRecord* type = FindTypeByClassID(classID);
    if (s_Registry == nullptr || type == nullptr || type->descendantCount == 0)
        return;
    const dynamic_array<const TypeRecord*>& types = s_Registry->runtimeTypes;
    out.reserve(out.size() + type->descendantCount);
    uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t i = type->runtimeTypeIndex; i < end && i < types.size(); ++i)
    {
        // A code-only type in the subtree contributes its class ID of -1.
        if (!onlyConcrete || !types[i]->isAbstract)
            out.push_back(types[i]->classID);
    }
}

// --- extra registrations ---

namespace
{
NativeClassRegistrar* s_FirstRegistrar = nullptr;
// Points at the link the next registrar fills: first the list head, later the last registrar's
// m_Next. Both variables are constant-initialized, so they are ready before static registrars in
// other files are constructed.
NativeClassRegistrar** s_LastRegistrarLink = &s_FirstRegistrar;
} // namespace

NativeClassRegistrar::NativeClassRegistrar(Function* function)
    : m_Function(function)
    , m_Next(nullptr)
{
    // Kept in construction order so that a file's classes register in the
    // order it declares them.
    *s_LastRegistrarLink = this;
    // The list links the registrars themselves and nothing unlinks them, so each must outlive the
    // last RunAll.
    s_LastRegistrarLink = &m_Next;
}

void NativeClassRegistrar::RunAll()
{
    // The list is not consumed; a second call would run every function again.
    for (NativeClassRegistrar* registrar = s_FirstRegistrar; registrar != nullptr; registrar = registrar->m_Next)
    {
        if (registrar->m_Function != nullptr)
            registrar->m_Function();
    }
}
