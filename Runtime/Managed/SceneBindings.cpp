// Native bodies of NorvaEngine.Resources, the scene classes,
// NorvaEngine.ScriptableObject and NorvaEngine.AsyncOperation: assets by path
// from the built game's resources, scenes by handle and scene loads, and
// script data objects hosted by a script component without a game object.
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/SceneCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/loading/UnloadUnusedAssets.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/ResourceManager.h"

namespace
{
// What an engine object looks like to scripts: a script component by its
// script class, anything else by the managed class of its engine class.
ScriptingClassPtr ManagedClassOf(Object& object)
{
    // The script test comes first because all script components share the engine class
    // ManagedBehaviour; going by the type record alone, two different script classes would look
    // the same.
    if (object.Is<ManagedBehaviour>())
        return static_cast<ManagedBehaviour&>(object).GetClass();
    return GetNearestManagedClass(object.GetTypeRecord());
}

// Matching goes through managed classes, so a request for a base class also finds objects of
// classes derived from it. An object whose managed class is unknown matches nothing.
bool IsOfClass(Object& object, ScriptingClassPtr klass)
{
    ScriptingClassPtr own = ManagedClassOf(object);
    return own != nullptr && IsManagedSubclassOf(own, klass);
}

// The first component of the class on the game object, inactive ones included.
ScriptingObjectPtr FirstComponentOfClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    // Index order decides which component wins when several match.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        if (IsOfClass(component, klass))
            return GetManagedWrapper(&component);
    }
    return nullptr;
}

// A managed AsyncOperation that owns the caller's reference to operation.
ScriptingObjectPtr NewAsyncOperationHandle(AsyncOperation* operation)
{
    // A missing class is handled like a failed allocation: both leave handle null and take the one
    // clean-up path below.
    ScriptingClassPtr klass = GetManagedClassByName(kEngineAssembly, "NorvaEngine", "AsyncOperation");
    ScriptingObjectPtr handle = klass != nullptr ? NewManagedObject(klass) : nullptr;
    if (handle == nullptr)
    {
        // The caller has already given its reference away, so with no handle to hold it the
        // reference is dropped here. Without this the operation would leak, and callers must not
        // release it again after a null result.
        operation->Release();
        return nullptr;
    }
    // The pointer goes into the first bytes after the object header, where
    // AsyncOperation_CUSTOM_InternalDestroy reads it back. The managed class must therefore keep a
    // pointer-sized field first, and nothing may be declared before it.
    std::memcpy(reinterpret_cast<char*>(handle) + trx::kHeaderSize, &operation, sizeof(operation));
    return handle;
}

// The component is not usable as returned. Each caller first gives it a script or a script class
// and then calls FinishScriptObjectCreation, in that order.
ManagedBehaviour* NewHostlessScriptComponent()
{
    return static_cast<ManagedBehaviour*>(Object::Produce(TypeOf<ManagedBehaviour>(), kInstanceIDNone, kMemScriptManager, kCreateOnMainThread));
}
} // namespace

// Turns the path into a lookup key, then walks the assets stored under it and returns the first
// that fits the class, either itself or through one of its components. A null type raises an
// exception, while a path with no fitting asset gives null.
ScriptingObjectPtr Resources_CUSTOM_Load(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? GetClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        RaiseNullReferenceException("(null)");
    std::string key = ManagedStringArg(path).ToUtf8();
    // Lookup ignores ASCII case and the kind of slash: "UI\Icons/Menu" becomes "ui/icons/menu".
    // Bytes of multi-byte UTF-8 characters lie outside 'A' to 'Z' and pass through unchanged, so
    // accented letters keep their case.
    for (char& c : key)
    {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    // One path can hold several assets, for example a texture and a material of the same name, so
    // the class has to choose among them. An empty range falls through to the null at the end.
    const ResourceManager::Range range = resources->GetPathRange(key);
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = it->second;
        if (object == nullptr)
            continue;
        // This runs before the class test, so an entry that is then passed over has had its
        // dependencies preloaded as well.
        resources->PreloadDependencies(object->GetInstanceID());
        if (IsOfClass(*object, klass))
            return GetManagedWrapper(object);
        // Lets a script ask for a component type at a prefab's path: with Camera requested, the
        // game object itself fails the class test, but its first Camera is returned. If no
        // component fits, the search goes on to the next entry.
        if (object->Is<GameObject>())
        {
            if (ScriptingObjectPtr component = FirstComponentOfClass(static_cast<GameObject&>(*object), klass))
                return component;
        }
    }
    return nullptr;
}

ScriptingObjectPtr Resources_CUSTOM_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    ScriptingClassPtr klass = type != nullptr ? GetClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        RaiseNullReferenceException("(null)");
    // The name is used exactly as given; the case and slash folding of Resources_CUSTOM_Load does
    // not apply here.
    const std::string name = ManagedStringArg(path).ToUtf8();
    if (name.empty())
        RaiseArgumentException("Invalid path");
    // The lookup needs an engine type, so a managed class without one ends in null rather than an
    // exception.
    const TypeRecord* nativeType = GetNativeTypeOfManagedClass(klass);
    if (nativeType == nullptr)
        return nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(nativeType, name.c_str());
    // The lookup went by engine type, which can be broader than the managed class asked for, so
    // the result is checked against the class again before it is wrapped.
    return object != nullptr && IsOfClass(*object, klass) ? GetManagedWrapper(object) : nullptr;
}

ScriptingObjectPtr Resources_CUSTOM_UnloadUnusedAssets()
{
    return NewAsyncOperationHandle(UnloadUnusedAssetsOperation::Create());
}

ScriptingStringPtr Scene_CUSTOM_GetNameInternal(int32_t handle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    // Handle 0 stands for no scene, the same value
    // SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene reports when it finds none. Scripts get a
    // null string for it and for a handle that is not found.
    const NorvaScene* scene = scenes != nullptr && handle != 0 ? scenes->FindSceneByHandle(handle) : nullptr;
    return scene != nullptr ? NewManagedString(scene->GetName().c_str()) : nullptr;
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene(int32_t& handle)
{
    // Written first so that every early way out leaves the caller with 0 instead of an old value.
    handle = 0;
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    if (scenes == nullptr)
        return;
    const NorvaScene* scene = scenes->GetActiveScene();
    // With scenes in the list but none active, the last one stands in: for a list of A and B the
    // handle of B is reported.
    if (scene == nullptr && !scenes->GetScenes().empty())
        scene = scenes->GetScenes().back();
    if (scene != nullptr)
        handle = scene->GetHandle();
}

ScriptingObjectPtr SceneManager_CUSTOM_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    if (scenes == nullptr)
    {
        ErrorString("Scenes cannot be loaded before the scene manager exists.");
        return nullptr;
    }
    // Name and build index are both passed on, and the scene manager settles which one counts. A
    // null operation means that no load was started, and scripts then receive null.
    LoadSceneOperation* operation = scenes->LoadSceneAsync(ManagedStringArg(name).ToUtf8(), buildIndex, additive, mustCompleteNextFrame);
    return operation != nullptr ? NewAsyncOperationHandle(operation) : nullptr;
}

void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    AsyncOperation* operation = nullptr;
    char* field = reinterpret_cast<char*>(self) + trx::kHeaderSize;
    std::memcpy(&operation, field, sizeof(operation));
    if (operation == nullptr)
        return;
    // Cleared before the release is handed over, so a second call on the same handle finds null
    // and does not release the reference twice.
    std::memset(field, 0, sizeof(operation));
    // Reached from the handle's finaliser; the last reference may free the
    // operation, which the main thread owns.
    ReleaseOnMainThread([](void* record) { static_cast<AsyncOperation*>(record)->Release(); }, operation);
}

void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    // The engine made this instance for its own object and linked it first.
    if (GetNativeObject(self) != nullptr)
        return;
    // This is the instance's own runtime class, so a class derived from ScriptableObject is named
    // in the warning and given to the component.
    ScriptingClassPtr klass = self->GetClass();
    const char* nameSpace = GetManagedClassNamespace(klass);
    const char* name = GetManagedClassName(klass);
    // Only a warning: the object is still created below. For class Data in namespace Game the text
    // starts "Game.Data must be" and ends "new Data."; without a namespace the dot is left out.
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", nameSpace,
                         nameSpace[0] != 0 ? "." : "", name, name));
    ManagedBehaviour* behaviour = NewHostlessScriptComponent();
    // Passing self makes the component adopt the instance the script has already constructed. The
    // two CreateInstance calls pass null here and read the instance back at the end.
    behaviour->SetScriptClass(klass, self);
    FinishScriptObjectCreation(*behaviour, true);
}

// Creates by class name through the script asset. The three checks each log their own error and
// return null, so a script sees a null result rather than an exception.
ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstance(ScriptingStringPtr className)
{
    const std::string name = ManagedStringArg(className).ToUtf8();
    ManagedScript* script = FindScriptByClassName(name);
    if (script == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.", name.c_str()));
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name.c_str()));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name.c_str()));
        return nullptr;
    }
    ManagedBehaviour* behaviour = NewHostlessScriptComponent();
    behaviour->SetScript(PPtr<ManagedScript>(script), nullptr);
    FinishScriptObjectCreation(*behaviour, true);
    return behaviour->GetInstance();
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingObjectPtr type)
{
    // Unlike the lookup by name, a null type or one without a class gives null without logging
    // anything.
    ScriptingClassPtr klass = type != nullptr ? GetClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ManagedBehaviour* behaviour = NewHostlessScriptComponent();
    behaviour->SetScriptClass(klass, nullptr);
    FinishScriptObjectCreation(*behaviour, true);
    return behaviour->GetInstance();
}

InternalCallBindingTable GetSceneBindings()
{
    // The two expansions stand side by side with no comma between them, so each row must bring its
    // own. The array is static because the returned table only points at it.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_SCENE_CALLS) NORVA_BIND_INTERNAL_CALLS(NORVA_SCENE_MANAGEMENT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
