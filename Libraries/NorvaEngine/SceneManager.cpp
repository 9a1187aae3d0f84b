/*
 * Connects script calls about resources, scenes and scriptable objects to engine entry points
 * obtained through NORVA_CHECKED_CALL, and relays the engine's scene notifications back to script
 * delegates. Requests go down with their arguments passed on as they came, and object results are
 * cast to the declared type. Notifications come up through the Internal_ methods, which invoke the
 * matching static delegate if there is one. Those three delegates are shared state, replaced by
 * the add_ and remove_ methods. RegisterSceneApi publishes the resource and scene types, with the
 * handler types, under their script names.
 */
#include "Libraries/NorvaEngine/SceneManager.h"

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/SceneCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
// Held as plain Delegate, the type the combine and remove helpers are used with here. The
// Internal_ methods cast back to the concrete handler class without a check, so each field may
// hold only its own handler type.
trx::Delegate* SceneManager::sceneLoaded = nullptr;
trx::Delegate* SceneManager::sceneUnloaded = nullptr;
trx::Delegate* SceneManager::activeSceneChanged = nullptr;

NorvaEngine::Object* Resources::Load(trx::String* path)
{
    // Passing the engine's base Object as the type asks for the asset without narrowing it to a
    // more specific class.
    return LoadOfType(path, trx::GetTypeObject(trx::ClassOf<NorvaEngine::Object>()));
}

NorvaEngine::Object* Resources::LoadOfType(trx::String* path, trx::SystemType* type)
{
    // The cast is unchecked: it relies on the entry point returning an engine object or null.
    return static_cast<NorvaEngine::Object*>(
        NORVA_CHECKED_CALL(Resources, Load)(path, type));
}

NorvaEngine::Object* Resources::GetBuiltinResource(trx::SystemType* type, trx::String* path)
{
    // Type comes before path here, the reverse of LoadOfType.
    return static_cast<NorvaEngine::Object*>(
        NORVA_CHECKED_CALL(Resources, GetBuiltinResource)(type, path));
}

trx::Object* Resources::UnloadUnusedAssets()
{
    return NORVA_CHECKED_CALL(Resources, UnloadUnusedAssets)();
}

trx::String* Scene::get_name() const
{
    // A Scene carries nothing but its handle, so the name is asked for again on each call.
    return NORVA_CHECKED_CALL(Scene, GetNameInternal)(m_Handle);
}

bool Scene::Equals(trx::Object* other) const
{
    // The exact class is tested before unboxing, because the unboxed pointer is read as a Scene
    // whatever it holds. A boxed int32 of 3 is therefore not equal to the scene with handle 3.
    // GetHashCode returns the handle, so equal scenes have equal hashes.
    if (other == nullptr || other->GetClass() != trx::ClassOf<Scene>())
        return false;
    return static_cast<const Scene*>(trx::UnboxValue(other))->m_Handle == m_Handle;
}

Scene SceneManager::GetActiveScene()
{
    Scene scene;
    // The result arrives through m_Handle, which starts at 0, the value for no scene.
    NORVA_CHECKED_CALL(SceneManager, INTERNAL_CALL_GetActiveScene)(scene.m_Handle);
    return scene;
}

// LoadScene and LoadSceneWithMode both end here, with buildIndex -1 and mustCompleteNextFrame
// true. Mode 1 gives additive true; another mode, such as 0, gives false.
trx::Object* SceneManager::LoadSceneAsyncNameIndexInternal(trx::String* name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame)
{
    return NORVA_CHECKED_CALL(SceneManager, LoadSceneAsyncNameIndexInternal)(
        name, buildIndex, additive, mustCompleteNextFrame);
}

void SceneManager::add_sceneLoaded(SceneLoadedHandler* handler)
{
    // The combined delegate is a result, not a change in place, so it has to be stored back.
    sceneLoaded = trx::DelegateCombine(sceneLoaded, handler);
}

void SceneManager::remove_sceneLoaded(SceneLoadedHandler* handler)
{
    // If removal leaves null, Internal_SceneLoaded goes back to doing nothing.
    sceneLoaded = trx::DelegateRemove(sceneLoaded, handler);
}

void SceneManager::add_sceneUnloaded(SceneUnloadedHandler* handler)
{
    sceneUnloaded = trx::DelegateCombine(sceneUnloaded, handler);
}

void SceneManager::remove_sceneUnloaded(SceneUnloadedHandler* handler)
{
    sceneUnloaded = trx::DelegateRemove(sceneUnloaded, handler);
}

void SceneManager::add_activeSceneChanged(ActiveSceneChangedHandler* handler)
{
    activeSceneChanged = trx::DelegateCombine(activeSceneChanged, handler);
}

void SceneManager::remove_activeSceneChanged(ActiveSceneChangedHandler* handler)
{
    activeSceneChanged = trx::DelegateRemove(activeSceneChanged, handler);
}

void SceneManager::Internal_SceneLoaded(Scene scene, int32_t mode)
{
    // Without a handler the notification is dropped; it is not kept for handlers added later.
    if (sceneLoaded != nullptr)
        static_cast<SceneLoadedHandler*>(sceneLoaded)->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (sceneUnloaded != nullptr)
        static_cast<SceneUnloadedHandler*>(sceneUnloaded)->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previous, Scene next)
{
    // Both arguments are Scenes, so the compiler would not catch a swap: previous goes first.
    if (activeSceneChanged != nullptr)
        static_cast<ActiveSceneChangedHandler*>(activeSceneChanged)->Invoke(previous, next);
}

void ScriptableObject::Construct()
{
    // The object already exists at this point and is handed to the engine to be set up, whereas
    // the two static creators below get a finished object back from it.
    NORVA_CHECKED_CALL(ScriptableObject, Internal_CreateScriptableObject)(this);
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(trx::SystemType* type)
{
    return static_cast<ScriptableObject*>(
        NORVA_CHECKED_CALL(ScriptableObject, CreateInstanceFromType)(type));
}

ScriptableObject* ScriptableObject::CreateInstance(trx::String* className)
{
    return static_cast<ScriptableObject*>(
        NORVA_CHECKED_CALL(ScriptableObject, CreateInstance)(className));
}

void RegisterSceneApi()
{
    const char* image = kNorvaEngineImageName;
    // Sealed together with abstract is how .NET metadata marks a static class. The two methods
    // named Load are told apart by their parameters.
    trx::RegisterClass<Resources>(image, "NorvaEngine", "Resources")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("Load", &Resources::Load)
        .Method("Load", &Resources::LoadOfType)
        .Method("GetBuiltinResource", &Resources::GetBuiltinResource)
        .Method("UnloadUnusedAssets", &Resources::UnloadUnusedAssets);
    trx::RegisterClass<Scene>(image, "NorvaEngine.SceneManagement", "Scene")
        .Field("m_Handle", &Scene::m_Handle, trx::kFieldPrivate)
        .Method("get_handle", &Scene::get_handle)
        .Method("get_name", &Scene::get_name)
        .Method("Equals", &Scene::Equals, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("GetHashCode", &Scene::GetHashCode, trx::kMethodPublic | trx::kMethodVirtual);
    // The special-name flag marks the add_ and remove_ methods as event accessors, while the
    // delegate fields themselves stay private. The Internal_ methods are registered as private,
    // although they are public in C++.
    trx::RegisterClass<SceneManager>(image, "NorvaEngine.SceneManagement", "SceneManager")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("sceneLoaded", &SceneManager::sceneLoaded, trx::kFieldPrivate)
        .StaticField("sceneUnloaded", &SceneManager::sceneUnloaded, trx::kFieldPrivate)
        .StaticField("activeSceneChanged", &SceneManager::activeSceneChanged, trx::kFieldPrivate)
        .Method("GetActiveScene", &SceneManager::GetActiveScene)
        .Method("add_sceneLoaded", &SceneManager::add_sceneLoaded, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_sceneLoaded", &SceneManager::remove_sceneLoaded, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("add_sceneUnloaded", &SceneManager::add_sceneUnloaded, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_sceneUnloaded", &SceneManager::remove_sceneUnloaded, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("add_activeSceneChanged", &SceneManager::add_activeSceneChanged, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_activeSceneChanged", &SceneManager::remove_activeSceneChanged, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("LoadScene", &SceneManager::LoadScene)
        .Method("LoadScene", &SceneManager::LoadSceneWithMode)
        .Method("LoadSceneAsyncNameIndexInternal", &SceneManager::LoadSceneAsyncNameIndexInternal, trx::kMethodPrivate)
        .Method("Internal_SceneLoaded", &SceneManager::Internal_SceneLoaded, trx::kMethodPrivate)
        .Method("Internal_SceneUnloaded", &SceneManager::Internal_SceneUnloaded, trx::kMethodPrivate)
        .Method("Internal_ActiveSceneChanged", &SceneManager::Internal_ActiveSceneChanged, trx::kMethodPrivate);
    trx::RegisterClass<SceneLoadedHandler>(image, "", "SceneLoadedHandler")
        .NestedIn<SceneManager>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &SceneLoadedHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    trx::RegisterClass<SceneUnloadedHandler>(image, "", "SceneUnloadedHandler")
        .NestedIn<SceneManager>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &SceneUnloadedHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    trx::RegisterClass<ActiveSceneChangedHandler>(image, "", "ActiveSceneChangedHandler")
        .NestedIn<SceneManager>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &ActiveSceneChangedHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
