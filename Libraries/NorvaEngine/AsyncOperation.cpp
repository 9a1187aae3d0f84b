/*
 * Gives scripts the handles of asynchronous work and the functions that start resource and scene
 * loads. State queries on a handle go straight to the engine through checked calls with the handle
 * itself as the argument. A resource request also keeps its path and type, which get_asset needs
 * to find the result. The registration covers the bundle request classes too, whose members are
 * added by RegisterAssetBundleApi.
 */
#include "Libraries/NorvaEngine/AsyncOperation.h"

#include "Libraries/NorvaEngine/AsyncOperationCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/SceneCalls.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
bool AsyncOperation::get_isDone()
{
    return NORVA_CHECKED_CALL(AsyncOperation, get_isDone)(this);
}

float AsyncOperation::get_progress()
{
    return NORVA_CHECKED_CALL(AsyncOperation, get_progress)(this);
}

int32_t AsyncOperation::get_priority()
{
    return NORVA_CHECKED_CALL(AsyncOperation, get_priority)(this);
}

void AsyncOperation::set_priority(int32_t priority)
{
    NORVA_CHECKED_CALL(AsyncOperation, set_priority)(this, priority);
}

bool AsyncOperation::get_allowSceneActivation()
{
    return NORVA_CHECKED_CALL(AsyncOperation, get_allowSceneActivation)(this);
}

void AsyncOperation::set_allowSceneActivation(bool allow)
{
    NORVA_CHECKED_CALL(AsyncOperation, set_allowSceneActivation)(this, allow);
}

void AsyncOperation::InternalDestroy()
{
    NORVA_CHECKED_CALL(AsyncOperation, InternalDestroy)(this);
}

// The asset is not kept in the request: each call loads it again by the stored path and type.
// Without those two fields there would be nothing to look up.
NorvaEngine::Object* ResourceRequest::get_asset()
{
    return Resources::LoadOfType(m_Path, m_Type);
}

// Asks for the base engine Object type, so the type does not narrow the search to one kind of
// asset.
ResourceRequest* LoadResourceAsync(trx::String* path)
{
    return LoadResourceAsyncOfType(path, trx::GetTypeObject(trx::ClassOf<NorvaEngine::Object>()));
}

ResourceRequest* LoadResourceAsyncOfType(trx::String* path, trx::SystemType* type)
{
    auto* request = static_cast<ResourceRequest*>(NORVA_CHECKED_CALL(Resources, LoadAsyncInternal)(path, type));
    // The engine may answer null, which is passed on to the caller; the fields are filled only on
    // a real request.
    if (request != nullptr)
    {
        request->m_Path = path;
        request->m_Type = type;
    }
    return request;
}

AsyncOperation* LoadSceneAsync(trx::String* sceneName)
{
    return LoadSceneAsyncWithMode(sceneName, 0);
}

// Only mode 1 sets the third argument: mode 0, the one LoadSceneAsync uses, gives false, and so
// does any other value such as 2. An unknown mode is thus treated like 0 and not rejected.
AsyncOperation* LoadSceneAsyncWithMode(trx::String* sceneName, int32_t mode)
{
    return static_cast<AsyncOperation*>(SceneManager::LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == 1, false));
}

void RegisterAsyncOperationApi()
{
    const char* image = kNorvaEngineImageName;
    // The parent is YieldInstruction, the type a coroutine can yield to wait. The request classes
    // below inherit this and the members listed here.
    trx::RegisterClass<AsyncOperation>(image, "NorvaEngine", "AsyncOperation")
        .Parent<YieldInstruction>()
        .Field("m_Ptr", &AsyncOperation::m_Ptr, trx::kFieldPrivate)
        .Method("get_isDone", &AsyncOperation::get_isDone)
        .Method("get_progress", &AsyncOperation::get_progress)
        .Method("get_priority", &AsyncOperation::get_priority)
        .Method("set_priority", &AsyncOperation::set_priority)
        .Method("get_allowSceneActivation", &AsyncOperation::get_allowSceneActivation)
        .Method("set_allowSceneActivation", &AsyncOperation::set_allowSceneActivation)
        .Method("InternalDestroy", &AsyncOperation::InternalDestroy, trx::kMethodPrivate)
        .Finalizer();
    // Registered without members of their own, so RegisterAssetBundleApi has to run after this
    // function.
    trx::RegisterClass<AssetBundleCreateRequest>(image, "NorvaEngine", "AssetBundleCreateRequest").Parent<AsyncOperation>();
    trx::RegisterClass<AssetBundleRequest>(image, "NorvaEngine", "AssetBundleRequest").Parent<AsyncOperation>();
    trx::RegisterClass<ResourceRequest>(image, "NorvaEngine", "ResourceRequest")
        .Parent<AsyncOperation>()
        .Field("m_Path", &ResourceRequest::m_Path, trx::kFieldPrivate)
        .Field("m_Type", &ResourceRequest::m_Type, trx::kFieldPrivate)
        .Method("get_asset", &ResourceRequest::get_asset);
    // The loads that answer with these handles, on the classes scripts call.
    trx::ClassBuilder<Resources>(trx::ClassOf<Resources>())
        .Method("LoadAsync", &LoadResourceAsync)
        .Method("LoadAsync", &LoadResourceAsyncOfType);
    // Both functions appear to scripts as overloads of SceneManager.LoadSceneAsync, though in C++
    // they are free functions with different names.
    trx::ClassBuilder<SceneManager>(trx::ClassOf<SceneManager>())
        .Method("LoadSceneAsync", &LoadSceneAsync)
        .Method("LoadSceneAsync", &LoadSceneAsyncWithMode);
}
} // namespace NorvaEngine
