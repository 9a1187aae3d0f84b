#pragma once
// NorvaEngine.AsyncOperation: a script's handle of background work (a scene
// load, a resource load, unloading unused assets). Its first field holds one
// reference to the engine's operation, handed back when the handle is
// finalised. Scripts poll isDone and progress, change the loading priority,
// hold a loaded scene back with allowSceneActivation, or yield the handle
// from a coroutine to resume when the work is done.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace trx
{
class ArrayBase;
class String;
class SystemType;
} // namespace trx

namespace NorvaEngine
{
class AsyncOperation : public YieldInstruction
{
public:
    trx::IntPtr m_Ptr;

    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    void set_priority(int32_t priority);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool allow);

    void InternalDestroy();
    void Finalize() override { InternalDestroy(); }
};

class AssetBundle;
// An asset-bundle load; reading assetBundle before it is done finishes it.
class AssetBundleCreateRequest : public AsyncOperation
{
public:
    AssetBundle* get_assetBundle();
    void DisableCompatibilityChecks();
};
// An asset load from a bundle; asset and allAssets load what is not in yet.
class AssetBundleRequest : public AsyncOperation
{
public:
    NorvaEngine::Object* get_asset();
    trx::ArrayBase* get_allAssets();
};

// A resource load: the asset is found by path and type once asked for.
class ResourceRequest : public AsyncOperation
{
public:
    trx::String* m_Path = nullptr;
    trx::SystemType* m_Type = nullptr;

    NorvaEngine::Object* get_asset();
};

// Resources.LoadAsync: the resource at path (of the type) through the
// loading queue.
ResourceRequest* LoadResourceAsync(trx::String* path);
ResourceRequest* LoadResourceAsyncOfType(trx::String* path, trx::SystemType* type);
// SceneManager.LoadSceneAsync: the scene named (mode 1 adds it to the loaded
// ones); null when it is not in the build (the scene manager says why).
AsyncOperation* LoadSceneAsync(trx::String* sceneName);
AsyncOperation* LoadSceneAsyncWithMode(trx::String* sceneName, int32_t mode);

void RegisterAsyncOperationApi();
} // namespace NorvaEngine
