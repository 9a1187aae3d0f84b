/*
 * Maps shader property names to integer ids and back, so that equal names share one id. A built-in
 * parameter's id combines its table index with kind bits; other names are numbered consecutively
 * in a registry that keeps copies of their text. Names initialised before the registry exists wait
 * in a queue until Create resolves them. Look-ups share a spin lock, insertions hold it
 * exclusively, and the registry pointer itself is atomic.
 */
#include "Runtime/shaders/FastPropertyName.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/shaders/SpinReadWriteLock.h"

namespace
{
constexpr const char* kNoName = "<noninit>";
// The highest number a registered name can get; it leaves the top two bits of the id clear.
constexpr int32_t kLastRegisteredIndex = 0x3FFFFFFF;
constexpr int kMaxPendingRegistrations = 500;

struct NameLess
{
    // Compares text, not addresses, so a caller's string finds the registry's copy.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef std::map<const char*, int32_t, NameLess, SparseHashAllocator<std::pair<const char* const, int32_t>, kMemShader>> NameMap;

struct Registry
{
    NameMap map;
    // Entry i is the text of registered id i: the same copy the map keys on.
    dynamic_array<const char*> names{kMemDynamicArray};
    int32_t nextIndex = 0;
};

// Holds bare pointers: both the target and the text must still exist when Create runs.
struct PendingRegistration
{
    FastPropertyName* target;
    const char* name;
};

std::atomic<Registry*> gRegistry{nullptr};
// The registry parked by SetAsideForTests, or null.
Registry* gSetAsideRegistry = nullptr;
std::atomic<uint64_t> gLock{0};

// Touched only by static initialisers and Create, on the main thread.
constinit PendingRegistration gPending[kMaxPendingRegistrations] = {};
// Constant initialisation lets static initialisers of other files queue names before this file's
// own have run.
constinit int gPendingCount = 0;

void QueuePending(FastPropertyName* target, const char* name)
{
    if (gPendingCount >= kMaxPendingRegistrations)
    {
        // Static initialisers run before logging exists: straight to stderr.
        std::fprintf(stderr, "Property name '%s' cannot be queued: more than %d names are registered before start-up; it stays unnamed\n",
                     name, kMaxPendingRegistrations);
        return;
    }
    gPending[gPendingCount++] = PendingRegistration{target, name};
}

// Returns -1 for a name that is not built in. A vector at index 5 gives 5 | kBuiltinVectorBit,
// from which GetName masks the 5 out again.
int32_t FindBuiltinID(const char* name)
{
    int index = 0;
    if (FindBuiltinVectorParam(name, &index))
        return static_cast<int32_t>(static_cast<uint32_t>(index) | kBuiltinVectorBit);
    if (FindBuiltinMatrixParam(name, &index))
        return static_cast<int32_t>(static_cast<uint32_t>(index) | kBuiltinMatrixBit);
    if (FindBuiltinTextureParam(name, &index))
        return static_cast<int32_t>(static_cast<uint32_t>(index) | kBuiltinTextureBits);
    return -1;
}

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(NORVA_MALLOC_ALIGNED(kMemShader, length, 16));
    std::memcpy(copy, name, length);
    return copy;
}

// Looks the name up under the shared lock first and takes the exclusive one only for a name not
// found, where it has to look again.
int32_t Register(Registry& registry, const char* name)
{
    {
        ReadSpinLockScope read(gLock);
        NameMap::const_iterator found = registry.map.find(name);
        if (found != registry.map.end())
            return found->second;
    }
    int32_t id = FindBuiltinID(name);
    // Copied before the write lock is taken, so other threads do not wait for the allocation.
    char* copy = CopyName(name);

    WriteSpinLockScope write(gLock);
    // Another thread may have registered it since the lookup above.
    NameMap::const_iterator found = registry.map.find(copy);
    if (found != registry.map.end())
    {
        // Another thread won the race: its id is used and this copy is dropped.
        NORVA_FREE(kMemShader, copy);
        return found->second;
    }
    // Only names that are not built in take a number and a slot in names. Built-in ones go into
    // the map alone, which keeps names indexed by registered id.
    if (id == -1)
    {
        if (registry.nextIndex > kLastRegisteredIndex)
        {
            NORVA_FREE(kMemShader, copy);
            ErrorString("Too many shader property names; the name stays unnamed");
            return -1;
        }
        id = registry.nextIndex++;
        // Must stay in step with nextIndex: the first name gets id 0 and slot 0.
        registry.names.push_back(copy);
    }
    // From here the map owns the copy, and DestroyRegistry frees it.
    registry.map.insert(NameMap::value_type(copy, id));
    return id;
}

void DestroyRegistry(Registry* registry)
{
    if (registry == nullptr)
        return;
    // The map holds every copy, built-in names included. The names array shares these pointers, so
    // it must not free them again.
    for (NameMap::value_type& entry : registry->map)
        NORVA_FREE(kMemShader, const_cast<char*>(entry.first));
    NORVA_DELETE(registry, kMemShader);
}

// Order 0, with the rest of the shader runtime's start-up.
InitCleanupRegistration s_FastPropertyNameRegistration([](void*) { FastPropertyNameRegistry::Create(); },
                                                       [](void*) { FastPropertyNameRegistry::Destroy(); }, 0);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    Registry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
    {
        // The index is not set yet; Create calls Init again on this same object.
        QueuePending(this, name);
        return;
    }
    // Keeps the placeholder text from GetName from being registered as a real name.
    if (std::strcmp(name, kNoName) == 0)
    {
        index = -1;
        return;
    }
    index = Register(*registry, name);
}

void FastPropertyName::InitFromNameHash(uint32_t hash)
{
    // Stays -1 when no registry exists or no name matches. The scan hashes every name in the map,
    // so it finds only names already registered there and its cost grows with their number.
    index = -1;
    Registry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
        return;
    ReadSpinLockScope read(gLock);
    for (const NameMap::value_type& entry : registry->map)
        if (ComputePropertyNameHash(entry.first) == hash)
            index = entry.second;
}

const char* FastPropertyName::GetName() const
{
    // Has to come before the kind tests, because -1 has every bit set and would pass as a built-in
    // texture.
    if (index == -1)
        return kNoName;
    // The texture bits double as the mask of the whole kind field, hence the comparisons by
    // equality.
    const uint32_t kind = static_cast<uint32_t>(index) & kBuiltinTextureBits;
    const int within = static_cast<int>(static_cast<uint32_t>(index) & ~kBuiltinTextureBits);
    if (kind == kBuiltinMatrixBit)
        return GetBuiltinMatrixName(within);
    if (kind == kBuiltinTextureBits)
        return GetBuiltinTextureName(within);
    if (kind == kBuiltinVectorBit)
        return GetBuiltinVectorName(within);
    Registry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
        return kNoName;
    ReadSpinLockScope read(gLock);
    // The pointer outlives the lock: growing the array moves only pointers, and the text is freed
    // only with the registry.
    return static_cast<size_t>(index) < registry->names.size() ? registry->names[index] : kNoName;
}

FastPropertyName MakeFastPropertyName(const char* name)
{
    FastPropertyName id;
    if (name == nullptr)
        return id;
    // Refused rather than queued, because the queue would keep the address of the local id, which
    // is gone by the time Create runs.
    if (!FastPropertyNameRegistry::Exists())
    {
        ErrorString(std::string("Shader property name '") + name + "' asked for before the property-name registry exists");
        return id;
    }
    id.Init(name);
    return id;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    if (name == nullptr)
        return 0;
    // Keeps the low 28 bits. InitFromNameHash compares against this masked value, so a full CRC
    // with any higher bit set never matches.
    return CrcFinalize(CrcUpdate(CrcInit(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

namespace FastPropertyNameRegistry
{
void Create()
{
    if (gRegistry.load(std::memory_order_acquire) != nullptr)
        return;
    // Must precede the replay below, which looks the queued names up among the built-in ones.
    InitBuiltinShaderParamNames();
    // The release store pairs with the acquire loads, so a thread that sees the pointer sees a
    // finished registry. It also comes before the replay, or Init would queue the names again.
    gRegistry.store(NORVA_NEW(Registry, kMemShader)(), std::memory_order_release);
    const int count = gPendingCount;
    gPendingCount = 0;
    for (int i = 0; i < count; ++i)
        gPending[i].target->Init(gPending[i].name);
}

void Destroy()
{
    // Detached before it is freed, so later calls find no registry.
    DestroyRegistry(gRegistry.exchange(nullptr, std::memory_order_acq_rel));
    DestroyRegistry(gSetAsideRegistry);
    gSetAsideRegistry = nullptr;
    CleanupBuiltinShaderParamNames();
}

bool Exists()
{
    return gRegistry.load(std::memory_order_acquire) != nullptr;
}

int32_t GetRegisteredNameCount()
{
    Registry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
        return 0;
    ReadSpinLockScope read(gLock);
    return static_cast<int32_t>(registry->names.size());
}

void SetAsideForTests()
{
    // Until the restore, Exists is false and Init queues again. A second call changes nothing, so
    // the parked registry is not overwritten.
    if (gSetAsideRegistry == nullptr)
        gSetAsideRegistry = gRegistry.exchange(nullptr, std::memory_order_acq_rel);
}

void RestoreForTests()
{
    // Needs a preceding SetAsideForTests, as the parked pointer is installed even if null. A
    // registry created in between is destroyed, and ids taken from it lose their meaning.
    DestroyRegistry(gRegistry.exchange(gSetAsideRegistry, std::memory_order_acq_rel));
    gSetAsideRegistry = nullptr;
    // Drops names queued in the meantime, whose targets may no longer exist.
    gPendingCount = 0;
}
} // namespace FastPropertyNameRegistry
