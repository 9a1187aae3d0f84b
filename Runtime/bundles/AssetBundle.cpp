#include "Runtime/bundles/AssetBundle.h"

#include <algorithm>

#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AssetBundle)
NORVA_IMPLEMENT_OBJECT_FACTORY(AssetBundle)

namespace
{
struct ContainerPair
{
    std::string first;
    AssetInfo second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The first stored form: assets without preload ranges.
struct ContainerPairV1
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

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
} // namespace

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_RuntimeCompatibility(1),
      m_PreloadTable(kMemDynamicArray),
      m_IsStreamedSceneAssetBundle(false),
      m_ArchiveStorage(nullptr),
      m_DataInCache(false)
{
    SetHideFlags(kHideFlags);
}

AssetBundle::~AssetBundle()
{
    // Unloading takes the reader first; one still here belongs to nobody else.
    if (m_ArchiveStorage != nullptr)
        m_ArchiveStorage->Release();
}

ArchiveStorageReader* AssetBundle::ReleaseArchiveStorage()
{
    ArchiveStorageReader* reader = m_ArchiveStorage;
    m_ArchiveStorage = nullptr;
    return reader;
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kTransferVersion);
    Super::Transfer(transfer);
    // Stored data without the field was not built for this runtime; a
    // description leaves out what keeps its default.
    if constexpr (TransferFunction::kIsReading && !std::is_same_v<TransferFunction, JsonReadTransfer>)
        m_RuntimeCompatibility = 0;

    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersion(1))
        {
            // Only the assets were stored; everything else keeps its value.
            StoredMap<ContainerPairV1> pairs;
            transfer.Transfer(pairs, "m_Container");
            m_Container.clear();
            for (ContainerPairV1& pair : pairs)
            {
                AssetInfo info;
                info.asset = pair.second;
                m_Container.emplace(std::move(pair.first), info);
            }
            PPtr<Object> mainAsset;
            transfer.Transfer(mainAsset, "m_MainAsset");
            m_MainAsset = AssetInfo();
            m_MainAsset.asset = mainAsset;
            RebuildAssetLookup();
            return;
        }
    }

    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    // The multimap goes through its stored form, an array of pairs, so equal
    // keys keep their order in every back-end.
    StoredMap<ContainerPair> pairs;
    if constexpr (!TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        pairs.reserve(m_Container.size());
        for (const auto& entry : m_Container)
            pairs.push_back(ContainerPair{entry.first, entry.second});
    }
    transfer.Transfer(pairs, "m_Container");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        // A converted layout without the field keeps the container as it is.
        bool containerRead = true;
        if constexpr (TransferFunction::kIsConverting)
            containerRead = transfer.LastFieldWasRead();
        if (containerRead)
        {
            m_Container.clear();
            for (ContainerPair& pair : pairs)
                m_Container.emplace(std::move(pair.first), pair.second);
        }
    }
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    bool transferCompatibility = true;
    if constexpr (TransferFunction::kIsConverting)
        transferCompatibility = !transfer.IsVersion(2);
    if (transferCompatibility)
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    // Names hold no object references, so the remapping walk skips them.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
    }
    RebuildAssetLookup();
}

NORVA_IMPLEMENT_TRANSFER(AssetBundle)

void AssetBundle::RebuildAssetLookup()
{
    m_AssetLookup.clear();
    m_AssetLookup.reserve(m_Container.size());
    // The first entry that names an asset is the one found.
    for (const auto& entry : m_Container)
        m_AssetLookup.emplace(entry.second.asset.GetInstanceID(), &entry.second);
}

bool AssetBundle::CollectPreloadData(InstanceID asset, std::vector<InstanceID>& list) const
{
    const auto found = m_AssetLookup.find(asset);
    if (found == m_AssetLookup.end())
        return false;
    const AssetInfo& info = *found->second;
    // The range comes from the bundle's data: only the part inside the table counts.
    const int64_t tableSize = int64_t(m_PreloadTable.size());
    const int64_t begin = std::clamp<int64_t>(info.preloadIndex, 0, tableSize);
    const int64_t end = std::clamp<int64_t>(int64_t(info.preloadIndex) + std::max<int64_t>(info.preloadSize, 0), begin, tableSize);
    for (int64_t i = begin; i < end; ++i)
        list.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
    return true;
}

std::string GetBundleDirectoryPrefix(const std::string& nodeName)
{
    if (BeginsWith(nodeName, "CustomAssetBundle") || BeginsWith(nodeName, "CAB"))
        return nodeName + "/";
    if (BeginsWith(nodeName, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(nodeName)) + "/";
    return std::string();
}

std::string GetBundleArchivePath(const std::string& nodeName)
{
    return "archive:/" + GetBundleDirectoryPrefix(nodeName);
}
