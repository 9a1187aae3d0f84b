#pragma once
// NorvaEngine.AssetBundle: a loaded asset bundle. Scripts load one from a
// file, ask it for assets by name (the container's path, or its file name
// without extension, in any letter case) and unload it, with or without the
// objects loaded from it.
#include <cstdint>

#include "Libraries/NorvaEngine/AsyncOperation.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace NorvaEngine
{
class AssetBundle : public Object
{
public:
    static AssetBundleCreateRequest* LoadFromFileAsync(trx::String* path);
    // A crc other than 0 must match the bundle's uncompressed data.
    static AssetBundleCreateRequest* LoadFromFileAsyncWithCrc(trx::String* path, uint32_t crc);
    AssetBundleRequest* LoadAssetAsync(trx::String* name, trx::SystemType* type);
    void Unload(bool unloadAllLoadedObjects);
};

void RegisterAssetBundleApi();
} // namespace NorvaEngine
