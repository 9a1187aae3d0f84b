#pragma once
// AssetBundle: the object that describes one loaded asset bundle: which
// assets it holds under which paths, which objects each asset needs loaded
// with it, its name, the bundles it depends on and whether it carries scenes.
// Bundles come and go only through their own load and unload paths, so
// destroying one directly is refused.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/SharedConstString.h"

class ArchiveStorageReader;

// One entry of a bundle's container: the asset and the range of the preload
// table that must be loaded with it.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

class AssetBundle : public NamedObject
{
    NORVA_DECLARE_OBJECT(AssetBundle, NamedObject)
    NORVA_DECLARE_TRANSFER(AssetBundle)
public:
    static constexpr uint32_t kHideFlags = 61;
    static constexpr int kTransferVersion = 3;

    // Keys compare byte-wise, a shorter key first on a tie; equal keys are all
    // kept in the order inserted.
    typedef std::multimap<std::string, AssetInfo> Container;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool ClassTraitA() const override { return true; }

    // Appends the preload objects of the asset, in table order; false (the
    // list unchanged) when the bundle does not hold it.
    bool CollectPreloadData(InstanceID asset, std::vector<InstanceID>& list) const;
    void RebuildAssetLookup();

    // The reader the bundle's files are read from; the bundle owns one
    // reference from Take until Release.
    ArchiveStorageReader* GetArchiveStorage() const { return m_ArchiveStorage; }
    void TakeArchiveStorage(ArchiveStorageReader* reader) { m_ArchiveStorage = reader; }
    ArchiveStorageReader* ReleaseArchiveStorage();

    const std::string& GetDataFolder() const { return m_DataFolder; }
    bool IsDataInCache() const { return m_DataInCache; }
    void SetDataFolder(const std::string& folder, bool inCache)
    {
        m_DataFolder = folder;
        m_DataInCache = inCache;
    }

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    SharedConstString m_AssetBundleName;
    std::vector<SharedConstString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

private:
    // Derived from the container after every transfer; never stored.
    std::unordered_map<InstanceID, const AssetInfo*> m_AssetLookup;
    ArchiveStorageReader* m_ArchiveStorage;
    std::string m_DataFolder;
    bool m_DataInCache;
};

// The folder a bundle's files sit in below "archive:/", from the name of its
// archive's first node: "CAB-x" and "CustomAssetBundle-x" give themselves
// with "/", "BuildPlayer-level.ext" gives "BuildPlayer-level/", anything
// else the empty text.
std::string GetBundleDirectoryPrefix(const std::string& nodeName);
// "archive:/" followed by the directory prefix.
std::string GetBundleArchivePath(const std::string& nodeName);
