#include "Runtime/Managed/LazyScriptCache.h"

#include <cstring>
#include <string>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/threads/Thread.h"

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

Map MakeTable()
{
    Map table(kInitialBuckets);
    table.set_empty_key(Key{nullptr, 0, 0});
    table.set_deleted_key(Key{nullptr, 1, 0});
    return table;
}

Map& Table()
{
    static Map table = MakeTable();
    return table;
}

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
    Map& table = Table();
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
    Map& table = Table();
    table.clear();
    table.resize(kInitialBuckets);
}

size_t GetEntryCount()
{
    return Table().size();
}
} // namespace LazyScriptCache
