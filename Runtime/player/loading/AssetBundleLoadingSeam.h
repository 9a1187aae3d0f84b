#pragma once
// What scene loading and the unused-asset collection ask of the asset-bundle
// manager. Until the asset-bundle area installs its functions no bundle is
// loaded: a preload list is only put in file order, no object is held by a
// loading bundle and no bundle holds a scene.
#include <string>
#include <vector>

#include "Runtime/core/object/InstanceID.h"

struct AssetBundleLoadingSeam
{
    // Completes the list with what the named bundles' assets need and puts
    // it in load order. Preload thread.
    void (*completePreloadList)(std::vector<InstanceID>& list, const std::vector<std::string>& bundleNames);
    // Appends the objects that bundles still loading need.
    void (*collectIDsNeededByLoadingBundles)(std::vector<InstanceID>& out);
    // A scene of a loaded bundle by name; false when no bundle holds one.
    bool (*findSceneByName)(const std::string& name, std::string& path, std::string& fileName);
};

// Copies the entries; a null entry, or a null seam, leaves the stand-in's
// answer for that question.
void SetAssetBundleLoadingSeam(const AssetBundleLoadingSeam* seam);

// Through the asset-bundle manager once it is installed (scripts first, then
// by file and position, completed by the named bundles' preload data);
// before that the list is ordered alone: by file, then by position in the
// file, so it is read front to back.
void CompleteAndOrderPreloadList(std::vector<InstanceID>& list, const std::vector<std::string>& bundleNames);
void CollectIDsNeededByLoadingBundles(std::vector<InstanceID>& out);
bool FindAssetBundleScene(const std::string& name, std::string& path, std::string& fileName);
