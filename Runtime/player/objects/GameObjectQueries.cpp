/*
 * Answers lookups on game objects by walking three structures: the active tagged list, the parent
 * chain and the child lists. FindMainCamera builds on the tag search, and the path functions build
 * on GetTransformOf, which maps a game object or component to its transform. Failed lookups answer
 * null, an empty text or no entries; TagFromScriptName also raises a script exception. The walks
 * along parents and children are capped, so a cyclic hierarchy cannot keep them running.
 */
#include "Runtime/player/objects/GameObjectQueries.h"

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"

namespace
{
constexpr uint16_t kMainCameraTag = 5;
// Ends a walk up a cyclic parent chain. The recursive walk down has the smaller limit below,
// because each of its levels costs stack space.
constexpr uint32_t kMaxWalkDepth = 100000;
constexpr uint32_t kMaxRecursionDepth = 4096;
}

void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& out)
{
    GameObjectListNode* list = GetActiveTaggedGameObjects();
    if (list == nullptr)
        return;
    // The list is circular and its head holds no game object: the walk starts after the head and
    // ends on returning to it.
    for (GameObjectListNode* node = list->next; node != list; node = node->next)
    {
        if (node->owner != nullptr && node->owner->GetTag() == tag)
            out.push_back(node->owner);
    }
}

Norva::Component* FindMainCamera()
{
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    const TypeRecord* cameraType = FindTypeByClassID(ClassID::Camera);
    if (cameraType == nullptr)
        return nullptr;
    for (GameObject* gameObject : tagged)
    {
        // Only one camera per game object is examined; if that one is disabled, the search moves
        // on to the next game object.
        Norva::Component* camera = gameObject->QueryComponentByType(cameraType);
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

std::string GetObjectDisplayName(const Object* object)
{
    if (object == nullptr)
        return "null";
    if (object->Is<ManagedBehaviour>())
        return Format("%s (%s)", object->GetName(), static_cast<const ManagedBehaviour*>(object)->GetScriptClassName());
    return Format("%s (NorvaEngine.%s)", object->GetName(), object->GetClassName());
}

int32_t TagFromScriptName(const char* name)
{
    if (name == nullptr)
    {
        RaiseManagedException(ManagedExceptionKind::kNullReference, "Tag: tag name is null.");
        return -1;
    }
    TagManager* tags = GetTagManager();
    // A missing tag manager is treated like an unknown name, so the script gets the same exception
    // in both cases.
    const int32_t tag = tags != nullptr ? tags->StringToTag(LabelledString(name, kMemTempAlloc)) : -1;
    if (tag == -1)
        RaiseManagedException(ManagedExceptionKind::kNorva, Format("Tag: %s is not defined.", name).c_str());
    return tag;
}

Transform* GetTransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object)->GetTransform();
    if (object->Is<Norva::Component>())
    {
        GameObject* gameObject = static_cast<Norva::Component*>(object)->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    }
    return nullptr;
}

std::string GetHierarchyPath(const Object* object)
{
    // The cast only satisfies GetTransformOf's parameter; the result is used as const.
    const Transform* transform = GetTransformOf(const_cast<Object*>(object));
    std::string path;
    uint32_t depth = 0;
    // Built from the object upwards, each parent's name going in front: Gun, then Hand/Gun, then
    // Body/Hand/Gun.
    for (const Transform* t = transform; t != nullptr && depth < kMaxWalkDepth; t = t->GetParent(), ++depth)
        path = path.empty() ? std::string(t->GetName()) : std::string(t->GetName()) + "/" + path;
    return path;
}

std::string GetSceneHierarchyPathText(const Object* object)
{
    const std::string path = GetHierarchyPath(object);
    return path.empty() ? std::string() : "Scene hierarchy path \"" + path + "\"";
}

namespace
{
// Starts at the game object itself, so a match there wins over its parents. An unregistered class
// ID answers null, as does reaching the top without a match.
Norva::Component* WalkParents(GameObject& gameObject, int32_t classID, bool exact)
{
    const TypeRecord* type = FindTypeByClassID(classID);
    if (type == nullptr)
        return nullptr;
    GameObject* current = &gameObject;
    for (uint32_t depth = 0; current != nullptr && depth < kMaxWalkDepth; ++depth)
    {
        Norva::Component* found = exact ? current->FindComponentExactType(type) : current->QueryComponentByType(type);
        if (found != nullptr)
            return found;
        Transform* transform = current->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        // A missing transform, parent or parent game object makes current null, which ends the
        // loop.
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}
}

Norva::Component* GetComponentInParentsExact(GameObject& gameObject, int32_t classID)
{
    return WalkParents(gameObject, classID, true);
}

Norva::Component* GetComponentInParents(GameObject& gameObject, int32_t classID)
{
    return WalkParents(gameObject, classID, false);
}

namespace
{
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeRecord* type, dynamic_array<Norva::Component*>& out, uint32_t depth)
{
    // Recursion: a broken, cyclic or absurdly deep hierarchy stops here
    // instead of exhausting the stack.
    if (depth >= kMaxRecursionDepth)
        return;
    // The activity test guards only this game object's own components; the walk to the children
    // below runs either way.
    if (includeInactive || gameObject.IsActiveInHierarchy())
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Norva::Component& component = gameObject.GetComponentAtIndex(i);
            if (component.IsDerivedFrom(type))
                out.push_back(&component);
        }
    }
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return;
    // The child list is fetched again for each index rather than held in a reference across the
    // recursive call.
    for (size_t i = 0; i < transform->GetChildrenInternal().size(); ++i)
    {
        Transform* child = transform->GetChildrenInternal()[i];
        if (child != nullptr && child->GetGameObjectPtr() != nullptr)
            CollectComponentsInChildren(child->GetGameObject(), includeInactive, type, out, depth + 1);
    }
}
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeRecord* type, dynamic_array<Norva::Component*>& out)
{
    if (type == nullptr)
        return;
    // Matches are appended, so entries the caller already has in out stay in front.
    CollectComponentsInChildren(gameObject, includeInactive, type, out, 0);
}
