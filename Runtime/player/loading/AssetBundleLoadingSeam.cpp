/*
 * Forwards asset-bundle questions to installed functions and gives a plain answer for each one
 * that is absent. The installed table is one file-level copy, tested entry by entry on each call,
 * so a partly filled table works.
 */
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Runtime/serialize/persistent/InstanceIDRemapper.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
// A copy, as with the other seams; a null entry keeps the stand-in's answer.
AssetBundleLoadingSeam s_Seam = {};

// Sorts the list in place by file index and then by local identifier. Without a persistent manager
// the list stays as it was.
void OrderPreloadListAlone(std::vector<InstanceID>& list)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    // IDs that belong to no file keep their relative order, after the rest.
    struct Keyed
    {
        int32_t fileIndex;
        int64_t localID;
        InstanceID id;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (InstanceID id : list)
    {
        SerializedFileLocalID pair;
        // The largest values serve as the key for IDs without a file, which places them last; the
        // stable sort then keeps their order.
        if (manager->InstanceIDToFileAndLocalID(id, pair))
            keyed.push_back(Keyed{pair.fileIndex, pair.localID, id});
        else
            keyed.push_back(Keyed{INT32_MAX, INT64_MAX, id});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Pairs compare file first: (2, 5), (1, 9), (1, 3) become (1, 3), (1, 9), (2, 5).
        return std::make_pair(a.fileIndex, a.localID) < std::make_pair(b.fileIndex, b.localID);
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].id;
}
}

void SetAssetBundleLoadingSeam(const AssetBundleLoadingSeam* seam)
{
    s_Seam = seam != nullptr ? *seam : AssetBundleLoadingSeam{};
}

void CompleteAndOrderPreloadList(std::vector<InstanceID>& list, const std::vector<std::string>& bundleNames)
{
    if (s_Seam.completePreloadList == nullptr)
        OrderPreloadListAlone(list);
    else
        s_Seam.completePreloadList(list, bundleNames);
}

void CollectIDsNeededByLoadingBundles(std::vector<InstanceID>& out)
{
    if (s_Seam.collectIDsNeededByLoadingBundles != nullptr)
        s_Seam.collectIDsNeededByLoadingBundles(out);
}

bool FindAssetBundleScene(const std::string& name, std::string& path, std::string& fileName)
{
    // Without an installed function the answer is false and both output strings stay untouched.
    return s_Seam.findSceneByName != nullptr && s_Seam.findSceneByName(name, path, fileName);
}
