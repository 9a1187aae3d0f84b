/*
 * Looks up the global managers by their fixed position in a data file, enters them in the manager
 * table, then loads the assets listed by the preload data. LoadGlobalManagersNoGraphics insists on
 * a short list of managers and stops at the first one missing. LoadGlobalManagersAndPreloadData
 * takes its managers from a bit mask and reports errors only for the preload data and its assets.
 */
#include "Runtime/player/loading/GameManagerLoading.h"

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
std::string FailedToLoadText(int index)
{
    return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
                  "versions.",
                  GetGameManagerClassName(index), index);
}

// The manager of the index when the file holds one of the expected class.
Object* ResolveManager(PersistentManager& manager, const char* path, int index)
{
    // Local identifiers start at one, so table index 0 is looked up as identifier 1.
    const InstanceID id = manager.GetInstanceIDFromPathAndLocalID(path, index + 1);
    Object* object = FindObjectByInstanceID(id);
    const TypeRecord* expected = GetGameManagerTable().types[index];
    // The class check keeps an object of another type out of the table. An index without a
    // registered type counts as not found.
    if (object == nullptr || expected == nullptr || !object->IsDerivedFrom(expected))
        return nullptr;
    return object;
}
}

std::string LoadGlobalManagersNoGraphics(const char* path)
{
    static const int kRequired[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex, kQualitySettingsIndex,
                                    kRuntimeInitializeOnLoadManagerIndex};
    PersistentManager* manager = GetPersistentManagerPtr();
    for (int index : kRequired)
    {
        // A missing persistent manager or a null path is treated like a missing object, so the
        // first required index gives the error text.
        Object* object = manager != nullptr && path != nullptr ? ResolveManager(*manager, path, index) : nullptr;
        // Stored before the test, so a failed index holds null rather than an earlier manager.
        // Those already entered stay in the table.
        SetGameManager(index, object);
        if (object == nullptr)
            return FailedToLoadText(index);
    }
    return std::string();
}

std::string LoadGlobalManagersAndPreloadData(const char* managersPath, const char* assetsPath, uint32_t mask)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || managersPath == nullptr || assetsPath == nullptr)
        return "PreloadData is missing. It should always be there.";
    for (int index = 0; index < kGlobalManagerCount; ++index)
    {
        // Bit i of the mask selects index i: a mask of 5 picks indices 0 and 2. The shift is on a
        // 32-bit value, so indices have to stay below 32.
        if ((mask & (1u << index)) == 0 || GetGameManagerTable().types[index] == nullptr)
            continue;
        // A selected manager that can't be resolved is entered as null, and loading goes on
        // without an error text.
        SetGameManager(index, ResolveManager(*manager, managersPath, index));
    }

    // The preload data is expected as the object with local identifier 1 in the assets file; a
    // different class there is reported as missing.
    Object* preload = FindObjectByInstanceID(manager->GetInstanceIDFromPathAndLocalID(assetsPath, 1));
    if (preload == nullptr || !preload->IsDerivedFrom(TypeOf<PreloadData>()))
        return "PreloadData is missing. It should always be there.";

    const dynamic_array<PPtr<Object>>& list = static_cast<PreloadData*>(preload)->m_Assets;
    dynamic_array<InstanceID> assets(kMemTempJobAlloc);
    assets.reserve(list.size());
    for (const PPtr<Object>& asset : list)
    {
        // Empty references are dropped, so the load request below holds only real IDs.
        if (asset.GetInstanceID() != kInstanceIDNone)
            assets.push_back(asset.GetInstanceID());
    }
    LoadProgress progress;
    manager->LoadObjects(assets.data(), int(assets.size()), progress);
    // The listed objects are requested first, then the file is loaded and integrated; any result
    // other than zero is a failure.
    if (manager->LoadFileAndIntegrate(assetsPath) != 0)
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}
