#include "Runtime/Managed/LazyScriptCache.h"

#include <cstring>
#include <string>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace LazyScriptCache
{
namespace
{
constexpr uint32_t kNameSeed = 0xD00DD00Du;
constexpr uint32_t kKeySeed = 0x1A21CAC4u;
constexpr size_t kInitialBuckets = 32;

struct Key
{
    ScriptingClassPtr klass;
    uint32_t nameHash;
    // Hashed with the rest; always zero.
    uint32_t padding;

    bool operator==(const Key& other) const { return klass == other.klass && nameHash == other.nameHash; }
};
static_assert(sizeof(Key) == 16, "the key is hashed as its 16 bytes");

struct KeyHash
{
    size_t operator()(const Key& key) const { return MurmurHash2(&key, sizeof(Key), kKeySeed); }
};

// The method (null for a miss) and the name it was found under: names are
// compared as well as hashed, so two names of one class that share a hash
// never answer for each other.
struct Entry
{
    ScriptingMethodPtr method = nullptr;
    std::string name;
};

typedef google::dense_hash_map<Key, Entry, KeyHash, std::equal_to<Key>, SparseHashAllocator<std::pair<const Key, Entry>, kMemLazyScriptCache>> Map;

// Made by the start-up table and freed by its clean-up: between the two
// (before start-up, after shutdown) lookups search without the cache.
Map* s_Table = nullptr;

void Reset()
{
    if (s_Table == nullptr)
        return;
    s_Table->clear();
    s_Table->resize(kInitialBuckets);
}

void CreateTable(void*)
{
    if (s_Table != nullptr)
        return;
    s_Table = NORVA_NEW(Map, kMemLazyScriptCache)(kInitialBuckets);
    s_Table->set_empty_key(Key{nullptr, 0, 0});
    s_Table->set_deleted_key(Key{nullptr, 1, 0});
    GetGlobalCallbacks().registeredNeverInvoked1.Register(&Reset);
}

void DestroyTable(void*)
{
    GetGlobalCallbacks().registeredNeverInvoked1.Unregister(&Reset);
    NORVA_DELETE(s_Table, kMemLazyScriptCache);
    s_Table = nullptr;
}

InitCleanupRegistration s_Registration(&CreateTable, &DestroyTable);

ScriptingMethodPtr Search(ScriptingClassPtr klass, const char* name)
{
    return FindManagedMethodWithFlags(klass, name, -1, kMethodSearchInstanceOnly);
}
} // namespace

uint32_t HashName(const char* name)
{
    return MurmurHash2(name, std::strlen(name), kNameSeed);
}

ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    // The table has no lock: other threads search without it.
    if (!Thread::CurrentThreadIsMainThread())
    {
        AssertString("LazyScriptCache::FindMethod called outside the main thread");
        return Search(klass, name);
    }
    if (s_Table == nullptr)
        return Search(klass, name);
    Map& table = *s_Table;
    const Key key{klass, HashName(name), 0};
    const Map::const_iterator found = table.find(key);
    if (found != table.end())
    {
        if (found->second.name == name)
            return found->second.method;
        // Another name with the same hash holds the entry: search uncached.
        return Search(klass, name);
    }
    Entry entry;
    entry.method = Search(klass, name);
    entry.name = name;
    ScriptingMethodPtr method = entry.method;
    table.insert(std::make_pair(key, std::move(entry)));
    return method;
}

void Clear()
{
    Reset();
}

size_t GetEntryCount()
{
    return s_Table != nullptr ? s_Table->size() : 0;
}
} // namespace LazyScriptCache
