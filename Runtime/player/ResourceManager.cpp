/*
 * Maps resource paths to objects and loads the assets that an object depends on. Path lookups go
 * through a multimap, so one path may name several objects. Dependencies sit in an array that must
 * stay sorted by instance ID, because preloading finds entries by binary search. Transfer moves
 * both tables and restores that order after reading.
 */
#include "Runtime/player/ResourceManager.h"

#include <algorithm>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/player/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ResourceManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(ResourceManager)

namespace
{
// The stored form of one m_Container entry, transferred as a "pair" with the fields "first" and
// "second".
struct ContainerPair
{
    std::string first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// False for an object that is not in memory, whatever its class.
bool IsScriptAsset(InstanceID id)
{
    // Only objects in memory can be asked without loading them.
    const Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->GetTypeRecord() != nullptr && object->GetTypeRecord()->classID == ClassID::ManagedScript;
}
} // namespace

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::ClassTraitA() const
{
    return true;
}

// Lowers ASCII capitals in the request but not in the stored keys, so "UI/Logo" finds entries
// stored as "ui/logo". An unknown path gives an empty range.
ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    std::string key = path;
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return m_Container.equal_range(key);
}

// Walks the dependencies twice, script assets first, so these are resolved before the rest. Each
// walk needs its own visited set; a shared one would end the second walk at the root.
void ResourceManager::PreloadDependencies(InstanceID id)
{
    std::set<InstanceID> scriptWalk;
    PreloadDependenciesRecursive(id, scriptWalk, true);
    std::set<InstanceID> fullWalk;
    PreloadDependenciesRecursive(id, fullWalk, false);
}

void ResourceManager::PreloadDependenciesRecursive(InstanceID id, std::set<InstanceID>& visited, bool scriptsOnly)
{
    if (visited.count(id) != 0)
        return;
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                               [](const ResourceManager_Dependency& d, InstanceID key) { return d.m_Object.GetInstanceID() < key; });
    // No entry means no recorded dependencies. The object itself was already resolved by the
    // calling loop, if it was reached as a dependency.
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != id)
        return;
    // Marked before descending, so a cycle such as A to B to A ends at the second visit to A.
    visited.insert(id);
    // Copied: loading may run code that touches this manager.
    const std::vector<PPtr<Object>> dependencies = it->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const InstanceID dependencyID = dependency.GetInstanceID();
        if (!scriptsOnly || IsScriptAsset(dependencyID))
            ResolvePPtrInstanceID(dependencyID);
        PreloadDependenciesRecursive(dependencyID, visited, scriptsOnly);
    }
}

// Call this after changing m_DependentAssets; the binary search relies on the order.
void ResourceManager::SortDependencies()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The multimap goes through its stored form, an array of pairs, so equal
    // keys keep their order in every back-end.
    StoredMap<ContainerPair> pairs;
    pairs.reserve(m_Container.size());
    for (const auto& entry : m_Container)
        pairs.push_back(ContainerPair{entry.first, entry.second});
    transfer.Transfer(pairs, "m_Container");
    // Reading and remapping may change the pairs, so the map is rebuilt from them. emplace puts an
    // equal key after those already present, which keeps the order of duplicates.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        m_Container.clear();
        for (ContainerPair& pair : pairs)
            m_Container.emplace(std::move(pair.first), pair.second);
    }
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::kIsReading)
        SortDependencies();
}

NORVA_IMPLEMENT_TRANSFER(ResourceManager)

ResourceManager* GetResourceManager()
{
    // The cast is unchecked, so this slot of the table must hold a ResourceManager.
    return static_cast<ResourceManager*>(GetGameManager(kResourceManagerIndex));
}
