#pragma once
// The content of the project's resources folders: lower-case paths to object
// references, and per resource the objects it depends on, so that a load by
// path can preload what the resource needs.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(ResourceManager)
public:
    // Byte-wise keys; equal keys keep their stored order.
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);
    ~ResourceManager() override;

    bool ClassTraitA() const override;

    // Entries whose key equals the path with "A"-"Z" folded to lower case.
    Range GetPathRange(const std::string& path) const;
    // The script assets among the object's dependencies first, then all of them.
    void PreloadDependencies(InstanceID id);
    // One walk; marks what it visited. scriptsOnly loads only script assets
    // but still walks through everything.
    void PreloadDependenciesRecursive(InstanceID id, std::set<InstanceID>& visited, bool scriptsOnly);

    Container& GetContainer() { return m_Container; }
    std::vector<ResourceManager_Dependency>& GetDependentAssets() { return m_DependentAssets; }

private:
    void SortDependencies();

    Container m_Container;
    std::vector<ResourceManager_Dependency> m_DependentAssets;
};

ResourceManager* GetResourceManager();
