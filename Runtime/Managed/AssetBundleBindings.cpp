// Native bodies of NorvaEngine.AssetBundle and of its request handles. A
// handle's first field holds one reference of the engine's operation: the
// bundle load, or the asset request with the managed class it asks for.
#include <cstring>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/AssetBundleCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/bundles/AssetBundleLoadOperation.h"
#include "Runtime/bundles/AssetBundleManager.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/CaseFolding.h"
#include "Runtime/player/loading/PreloadManager.h"

namespace
{
// The asset request as scripts made it: the class its answers must be of.
class ScriptAssetRequest : public AssetBundleRequestOperation
{
public:
    // The identifiers are moved into the base operation, while the class stays here and is applied
    // only when the results are read.
    ScriptAssetRequest(InstanceID bundleID, std::vector<InstanceID> requested, ScriptingClassPtr klass)
        : AssetBundleRequestOperation(bundleID, std::move(requested)), m_Class(klass)
    {
    }
    ScriptingClassPtr GetRequestedClass() const { return m_Class; }

protected:
    // Protected, so code holding the operation cannot delete it directly and has to give up its
    // reference through Release.
    ~ScriptAssetRequest() override = default;

private:
    ScriptingClassPtr m_Class;
};

// Reads the operation from the handle's first field; a null handle and an empty field raise the
// same exception. The cast to T is unchecked, so T must be the type that the handle was created
// with.
template<class T>
T& OperationOrThrow(ScriptingObjectPtr self)
{
    AsyncOperation* operation = nullptr;
    if (self != nullptr)
        std::memcpy(&operation, reinterpret_cast<const char*>(self) + trx::kHeaderSize, sizeof(operation));
    if (operation == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<T*>(operation);
}

// A handle of the named class owning the creator's reference of operation.
ScriptingObjectPtr NewOperationHandle(const char* className, AsyncOperation* operation)
{
    ScriptingClassPtr klass = GetManagedClassByName(kEngineAssembly, "NorvaEngine", className);
    ScriptingObjectPtr handle = klass != nullptr ? NewManagedObject(klass) : nullptr;
    if (handle == nullptr)
    {
        // Without a handle nobody would own the creator's reference, so it is given up here and
        // the script gets null.
        operation->Release();
        return nullptr;
    }
    // Stored as an AsyncOperation pointer, the same type OperationOrThrow reads back before
    // casting down. The reference now belongs to the handle, so it is not released here.
    std::memcpy(reinterpret_cast<char*>(handle) + trx::kHeaderSize, &operation, sizeof(operation));
    return handle;
}

// Every container entry whose path, or file name without extension, is the
// name in any letter case.
std::vector<InstanceID> FindAssetsNamed(const AssetBundle& bundle, const std::string& name)
{
    const std::string wanted = ToLower(name);
    std::vector<InstanceID> found;
    // For an entry "assets/chars/hero.prefab", both the full path and "Hero" match, but
    // "hero.prefab" does not, because the short form is compared without its extension. Entries
    // are not limited to one match: "hero.prefab" and "hero.png" are both found for "hero", and
    // the requested class sorts them out later.
    for (const auto& [path, info] : bundle.m_Container)
        if (ToLower(path) == wanted || ToLower(DeletePathNameExtension(GetLastPathNameComponent(path))) == wanted)
            found.push_back(info.asset.GetInstanceID());
    return found;
}

// The request's loaded objects whose wrappers are of its class, in order.
std::vector<ScriptingObjectPtr> LoadedAssetsOfClass(ScriptAssetRequest& request, bool firstOnly)
{
    // Reading the result before the queue has reached the request loads everything now, so the
    // caller blocks instead of seeing an unfinished answer.
    if (!request.HasLoaded())
        request.LoadAllNow();
    std::vector<ScriptingObjectPtr> out;
    for (InstanceID id : request.GetLoadedObjects())
    {
        ScriptingObjectPtr wrapper = GetManagedWrapperForInstanceID(id);
        // Objects without a wrapper are skipped along with those of another class, so the result
        // can be shorter than the list of loaded objects.
        if (wrapper == nullptr || !IsManagedSubclassOf(GetManagedObjectClass(wrapper), request.GetRequestedClass()))
            continue;
        out.push_back(wrapper);
        // Stopping at the first match spares the single-asset getter from making wrappers it would
        // throw away.
        if (firstOnly)
            break;
    }
    return out;
}
} // namespace

ScriptingObjectPtr AssetBundle_CUSTOM_LoadFromFileAsync_Internal(ScriptingStringPtr path, uint32_t crc)
{
    AssetBundleLoadFromAsyncOperation* operation = StartAssetBundleLoadFromFile(ManagedStringArg(path).ToUtf8(), crc);
    return NewOperationHandle("AssetBundleCreateRequest", operation);
}

ScriptingObjectPtr AssetBundle_CUSTOM_LoadAssetAsync_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    AssetBundle& bundle = NativeObjectOrThrow<AssetBundle>(self);
    ScriptingClassPtr klass = type != nullptr ? GetClassFromSystemType(type) : nullptr;
    // A missing type and one that maps to no class both raise here, before any operation exists
    // that would need releasing.
    if (klass == nullptr)
        RaiseNullReferenceException("(null)");
    // A name that matches nothing is not an error: the request is still queued, with an empty
    // list, and the script gets a handle as usual.
    std::vector<InstanceID> requested = FindAssetsNamed(bundle, ManagedStringArg(name).ToUtf8());
    AsyncOperation* operation = NORVA_NEW(ScriptAssetRequest, kAsyncOperationLabel)(bundle.GetInstanceID(), std::move(requested), klass);
    // The variable has the base type that the handle stores, so it is cast down again for the
    // queue.
    GetPreloadManager().AddToQueue(static_cast<PreloadManagerOperation*>(operation));
    return NewOperationHandle("AssetBundleRequest", operation);
}

void AssetBundle_CUSTOM_Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects)
{
    UnloadAssetBundle(NativeObjectOrThrow<AssetBundle>(self), unloadAllLoadedObjects);
}

ScriptingObjectPtr AssetBundleCreateRequest_CUSTOM_get_assetBundle(ScriptingObjectPtr self)
{
    AssetBundleLoadFromAsyncOperation& operation = OperationOrThrow<AssetBundleLoadFromAsyncOperation>(self);
    PreloadManager& preload = GetPreloadManager();
    // The load completes here: the loads queued before it are finished first.
    while (!operation.IsDone())
    {
        // Each step runs with no time limit and ignores whether activation is allowed, so a load
        // held back from activating cannot stall this wait. The loop gives up when a step did
        // nothing and nothing is loading or queued; without that exit, an operation that never
        // finishes would spin forever.
        if (!preload.UpdatePreloadingSingleStep(PreloadManager::kStepIgnoreActivation, PreloadManager::kUnlimitedBudgetMs) && !preload.IsLoadingOrQueued())
            break;
    }
    const InstanceID bundle = operation.GetBundleID();
    // A load that ended without a bundle reads as null, so scripts must test the result.
    return bundle != kInstanceIDNone ? GetManagedWrapperForInstanceID(bundle) : nullptr;
}

void AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    OperationOrThrow<AssetBundleLoadFromAsyncOperation>(self).DisableCompatibilityChecks();
}

ScriptingObjectPtr AssetBundleRequest_CUSTOM_get_asset(ScriptingObjectPtr self)
{
    const std::vector<ScriptingObjectPtr> assets = LoadedAssetsOfClass(OperationOrThrow<ScriptAssetRequest>(self), true);
    // No loaded object of the requested class gives null rather than an exception.
    return assets.empty() ? nullptr : assets[0];
}

ScriptingArrayPtr AssetBundleRequest_CUSTOM_get_allAssets(ScriptingObjectPtr self)
{
    const std::vector<ScriptingObjectPtr> assets = LoadedAssetsOfClass(OperationOrThrow<ScriptAssetRequest>(self), false);
    // The element type is the base Object class whatever class was requested, so a script must
    // cast the elements, not the array. No match gives an empty array.
    ScriptingArrayPtr array = NewManagedArray(GetManagedClassByName(kEngineAssembly, "NorvaEngine", "Object"), int64_t(assets.size()));
    for (size_t i = 0; i < assets.size(); ++i)
        SetManagedArrayObject(array, int64_t(i), assets[i]);
    return array;
}

InternalCallBindingTable GetAssetBundleBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_ASSET_BUNDLE_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
