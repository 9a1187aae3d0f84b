#include "Runtime/player/settings/ResourceManager.h"

#include <algorithm>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ResourceManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(ResourceManager)

namespace
{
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

// The class comes from the object in memory, else from its file's record:
// asking must not load it, or the script assets would not come first.
bool IsScriptAsset(InstanceID id)
{
    const TypeRecord* type = nullptr;
    if (const Object* object = FindObjectByInstanceID(id, true))
        type = object->GetTypeRecord();
    else if (PersistentManager* manager = GetPersistentManagerPtr())
        type = manager->GetObjectClassByInstanceID(id);
    return type != nullptr && type->classID == ClassID::ManagedScript;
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

void ResourceManager::PreloadDependencies(InstanceID id)
{
    std::set<InstanceID> scriptWalk;
    PreloadDependenciesRecursive(id, scriptWalk, true);
    std::set<InstanceID> fullWalk;
    PreloadDependenciesRecursive(id, fullWalk, false);
}

void ResourceManager::PreloadDependenciesRecursive(InstanceID id, std::set<InstanceID>& visited, bool scriptsOnly)
{
    // Depth first with a stack of its own: a dependency chain read from data
    // may be as long as the file allows.
    struct Frame
    {
        std::vector<PPtr<Object>> dependencies;
        size_t next;
    };
    std::vector<Frame> frames;
    auto enter = [&](InstanceID entered) {
        if (visited.count(entered) != 0)
            return;
        auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), entered,
                                   [](const ResourceManager_Dependency& d, InstanceID key) { return d.m_Object.GetInstanceID() < key; });
        if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != entered)
            return;
        visited.insert(entered);
        // Copied: loading may run code that touches this manager.
        frames.push_back(Frame{it->m_Dependencies, 0});
    };
    enter(id);
    while (!frames.empty())
    {
        Frame& frame = frames.back();
        if (frame.next == frame.dependencies.size())
        {
            frames.pop_back();
            continue;
        }
        const InstanceID dependencyID = frame.dependencies[frame.next++].GetInstanceID();
        if (!scriptsOnly || IsScriptAsset(dependencyID))
            ResolvePPtrInstanceID(dependencyID);
        enter(dependencyID);
    }
}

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
    return static_cast<ResourceManager*>(GetGameManager(kResourceManagerIndex));
}
