/*
 * Forwards bundle loading, asset loading and unloading to the engine, and registers the script
 * members for them. Loads answer with a request object, from which the bundle or the assets are
 * fetched later. The calls return plain trx::Object pointers, which are cast here without a check,
 * so the engine's bodies must return the matching class.
 */
#include "Libraries/NorvaEngine/AssetBundle.h"

#include "Libraries/NorvaEngine/AssetBundleCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
// Passes a crc of 0, which asks for no comparison with the bundle's data.
AssetBundleCreateRequest* AssetBundle::LoadFromFileAsync(trx::String* path)
{
    return LoadFromFileAsyncWithCrc(path, 0);
}

AssetBundleCreateRequest* AssetBundle::LoadFromFileAsyncWithCrc(trx::String* path, uint32_t crc)
{
    return static_cast<AssetBundleCreateRequest*>(NORVA_CHECKED_CALL(AssetBundle, LoadFromFileAsync_Internal)(path, crc));
}

AssetBundleRequest* AssetBundle::LoadAssetAsync(trx::String* name, trx::SystemType* type)
{
    // The call table declares the type parameter as trx::Object*, so the pointer is reinterpreted
    // and the same address is passed on.
    return static_cast<AssetBundleRequest*>(NORVA_CHECKED_CALL(AssetBundle, LoadAssetAsync_Internal)(this, name, reinterpret_cast<trx::Object*>(type)));
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    NORVA_CHECKED_CALL(AssetBundle, Unload)(this, unloadAllLoadedObjects);
}

AssetBundle* AssetBundleCreateRequest::get_assetBundle()
{
    return static_cast<AssetBundle*>(NORVA_CHECKED_CALL(AssetBundleCreateRequest, get_assetBundle)(this));
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    NORVA_CHECKED_CALL(AssetBundleCreateRequest, DisableCompatibilityChecks)(this);
}

NorvaEngine::Object* AssetBundleRequest::get_asset()
{
    return static_cast<NorvaEngine::Object*>(NORVA_CHECKED_CALL(AssetBundleRequest, get_asset)(this));
}

trx::ArrayBase* AssetBundleRequest::get_allAssets()
{
    return NORVA_CHECKED_CALL(AssetBundleRequest, get_allAssets)(this);
}

// Both request classes must exist before this runs, because the builders below only add members to
// what RegisterAsyncOperationApi registered.
void RegisterAssetBundleApi()
{
    trx::RegisterClass<AssetBundle>(kNorvaEngineImageName, "NorvaEngine", "AssetBundle")
        .Parent<Object>()
        .Flags(trx::kTypeSealed)
        .Method("LoadFromFileAsync", &AssetBundle::LoadFromFileAsync)
        .Method("LoadFromFileAsync", &AssetBundle::LoadFromFileAsyncWithCrc)
        .Method("LoadAssetAsync", &AssetBundle::LoadAssetAsync)
        .Method("Unload", &AssetBundle::Unload);
    // The request classes are registered with AsyncOperation; their members here.
    trx::ClassBuilder<AssetBundleCreateRequest>(trx::ClassOf<AssetBundleCreateRequest>())
        .Method("get_assetBundle", &AssetBundleCreateRequest::get_assetBundle)
        .Method("DisableCompatibilityChecks", &AssetBundleCreateRequest::DisableCompatibilityChecks);
    // Only the members specific to this request are added; progress, priority and the rest come
    // from its parent AsyncOperation.
    trx::ClassBuilder<AssetBundleRequest>(trx::ClassOf<AssetBundleRequest>())
        .Method("get_asset", &AssetBundleRequest::get_asset)
        .Method("get_allAssets", &AssetBundleRequest::get_allAssets);
}
} // namespace NorvaEngine
