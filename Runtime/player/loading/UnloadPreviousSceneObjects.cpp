/*
 * Collects the IDs of the game objects that may go, destroys them in two passes, then has the
 * scene manager forget the loaded scenes and invokes the callback that reports the teardown. IDs
 * are held instead of pointers, because destroying one object can take other collected ones with
 * it; each is looked up again just before use.
 */
#include "Runtime/player/loading/UnloadPreviousSceneObjects.h"

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
constexpr uint32_t kUnloadDontUnloadHideFlag = 4;

GameObject* FindSceneGameObject(InstanceID id)
{
    Object* object = FindObjectByInstanceID(id, true);
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}
}

void UnloadPreviousSceneObjects()
{
    const uint64_t start = GetPlatformTicks();

    dynamic_array<InstanceID> found(kMemTempAlloc);
    FindObjectIDsOfType(TypeOf<GameObject>(), found);
    dynamic_array<InstanceID> collected(kMemTempAlloc);
    for (InstanceID id : found)
    {
        GameObject* gameObject = FindSceneGameObject(id);
        // Tests one bit of the flags: 5 & 4 is non-zero and keeps the object, 3 & 4 is zero and
        // collects it.
        if (gameObject != nullptr && !gameObject->IsPersistent() && (gameObject->GetHideFlags() & kUnloadDontUnloadHideFlag) == 0)
            collected.push_back(id);
    }

    // Roots first: each takes its whole hierarchy with it.
    for (InstanceID id : collected)
    {
        GameObject* gameObject = FindSceneGameObject(id);
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->GetTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectChecked(gameObject);
    }
    // Catches what the root pass left alive, such as an unflagged child whose parent was kept by
    // its hide flag.
    for (InstanceID id : collected)
    {
        if (GameObject* gameObject = FindSceneGameObject(id))
            DestroyObjectChecked(gameObject);
    }

    // The pointer getter may answer null, and the release is then skipped.
    if (RuntimeSceneManager* sceneManager = GetRuntimeSceneManagerPtr())
        sceneManager->ReleaseLoadedScenes();
    GetGlobalCallbacks().previousSceneObjectsUnloaded.Invoke();
    const double milliseconds = static_cast<double>(TicksToNanoseconds(GetPlatformTicks() - start)) / 1.0e6;
    PrintConsole("UnloadTime: %f ms\n", milliseconds);
}
