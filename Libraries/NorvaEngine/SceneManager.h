#pragma once
// NorvaEngine.Resources, NorvaEngine.SceneManagement.Scene and SceneManager:
// assets by path from the built game's resources, scenes by handle, scene
// loads, and the scene events relayed to script delegates.
#include <cstdint>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
class String;
class SystemType;
class Delegate;
} // namespace trx

namespace NorvaEngine
{
class Object;

class Resources : public trx::Object
{
public:
    static NorvaEngine::Object* Load(trx::String* path);
    static NorvaEngine::Object* LoadOfType(trx::String* path, trx::SystemType* type);
    static NorvaEngine::Object* GetBuiltinResource(trx::SystemType* type, trx::String* path);
    // The operation (an AsyncOperation) that frees what nothing refers to.
    static trx::Object* UnloadUnusedAssets();
};

// A scene by handle; 0 is no scene.
struct Scene
{
    int32_t m_Handle = 0;

    int32_t get_handle() const { return m_Handle; }
    trx::String* get_name() const;
    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const { return m_Handle; }
};

// The scene events' delegate types: (scene, load mode), (scene), (previous, new).
class SceneLoadedHandler : public trx::TypedDelegate<void(Scene, int32_t)>
{
};
class SceneUnloadedHandler : public trx::TypedDelegate<void(Scene)>
{
};
class ActiveSceneChangedHandler : public trx::TypedDelegate<void(Scene, Scene)>
{
};

class SceneManager : public trx::Object
{
public:
    static void add_sceneLoaded(SceneLoadedHandler* handler);
    static void remove_sceneLoaded(SceneLoadedHandler* handler);
    static void add_sceneUnloaded(SceneUnloadedHandler* handler);
    static void remove_sceneUnloaded(SceneUnloadedHandler* handler);
    static void add_activeSceneChanged(ActiveSceneChangedHandler* handler);
    static void remove_activeSceneChanged(ActiveSceneChangedHandler* handler);

    // Null until a script adds a handler.
    static trx::Delegate* sceneLoaded;
    static trx::Delegate* sceneUnloaded;
    static trx::Delegate* activeSceneChanged;

    static Scene GetActiveScene();
    static void LoadScene(trx::String* name) { LoadSceneAsyncNameIndexInternal(name, -1, false, true); }
    static void LoadSceneWithMode(trx::String* name, int32_t mode) { LoadSceneAsyncNameIndexInternal(name, -1, mode == 1, true); }
    // The scene load's operation (an AsyncOperation), null when the scene is not in the build.
    static trx::Object* LoadSceneAsyncNameIndexInternal(trx::String* name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame);

    // Called by the engine when scenes load, unload and change.
    static void Internal_SceneLoaded(Scene scene, int32_t mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previous, Scene next);
};
} // namespace NorvaEngine
