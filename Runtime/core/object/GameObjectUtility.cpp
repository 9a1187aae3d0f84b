/*
 * Builds game objects with their components, tears them down, and sends a message to the active
 * ones. Creation by name list ends in the same add step as a single add, so the class checks there
 * cover both. Destruction goes through one checked entry that handles game objects, components and
 * other objects differently, and works depth first through the Transform children. Deactivation
 * and detaching come before an object is freed, because lists and parents hold plain pointers to
 * it.
 */
#include "Runtime/core/object/GameObjectUtility.h"

#include <cstdarg>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"

Norva::Component* AddComponent(GameObject& gameObject, int32_t classID, std::string* error)
{
    const TypeRecord* type = FindTypeByClassID(classID);
    // An empty text means the class passed. The null test has to come first, since the later
    // branches read through type.
    std::string refusal;
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Norva::Component>()))
        refusal = Format("Can't add component: class ID %d is not a component class.", classID);
    else if (type->isAbstract || type->factory == nullptr)
        refusal = Format("Can't add component '%s' because it is an abstract class.", type->name);
    else if (type->IsDerivedFrom(TypeOf<Transform>()) && gameObject.GetTransform() != nullptr)
        refusal = Format("Can't add component '%s' to %s because it already has a Transform.", type->name, gameObject.GetName());

    if (!refusal.empty())
    {
        if (error != nullptr)
            *error = refusal;
        return nullptr;
    }

    // Runs only after the checks, so a refused class never leaves a produced object behind to
    // clean up.
    Object* object = Object::Produce(type, kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
    {
        if (error != nullptr)
            *error = Format("Can't add component '%s': it could not be created.", type->name);
        return nullptr;
    }
    Norva::Component* component = static_cast<Norva::Component*>(object);
    // Both resets must precede AddComponentInternal, which awakens the component at once; added
    // first, it would awaken without its default state.
    component->Reset();
    component->ResetForNewObject();
    gameObject.AddComponentInternal(component);
    return component;
}

Norva::Component* AddComponentByClassID(GameObject& gameObject, int32_t classID)
{
    // Both null returns of AddComponent fill this text, so the log entry always carries a reason.
    std::string error;
    Norva::Component* component = AddComponent(gameObject, classID, &error);
    if (component == nullptr)
        ErrorStringObject(error, gameObject.GetInstanceID());
    return component;
}

GameObject* CreateGameObject(const char* name, const char* firstComponent, ...)
{
    Object* object = Object::Produce(TypeOf<GameObject>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(object);
    gameObject->Reset();
    gameObject->SetName(name);
    // The object is awakened and activated while it has no components. Those added below therefore
    // join an already active object, and AddComponentInternal awakens each one on its own.
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();

    va_list names;
    va_start(names, firstComponent);
    for (const char* className = firstComponent; className != nullptr; className = va_arg(names, const char*))
    {
        // An unknown or refused class is logged and skipped while the rest are still added, so a
        // non-null result does not prove that every named component is there.
        const int32_t classID = ClassNameToClassID(className);
        if (classID == -1)
        {
            ErrorStringObject(Format("Can't add component: '%s' is not a known class.", className), gameObject->GetInstanceID());
            continue;
        }
        AddComponentByClassID(*gameObject, classID);
    }
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectWithName(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

namespace
{
// Recursion goes as deep as the hierarchy. The order is children, then the link to the parent,
// then components, then the game object itself.
void DestroyGameObjectTree(GameObject& gameObject)
{
    gameObject.WillDestroy();
    if (Transform* transform = gameObject.GetTransform())
    {
        // Children go first; each leaves this child list as it goes.
        dynamic_array<Transform*>& children = transform->GetChildrenInternal();
        while (!children.empty())
        {
            // Taken off the list before it is checked, so each pass shortens the list and the loop
            // ends even when a link is dropped.
            Transform* child = children.back();
            children.pop_back();
            // A link that does not lead back here comes from damaged data:
            // drop it, never follow it.
            if (child == nullptr || child->GetParent() != transform)
                continue;
            // Cleared before the recursion, so the child's own RemoveFromParent has no parent left
            // to go back to while this list is being emptied.
            child->SetParentInternal(nullptr);
            if (GameObject* childObject = child->GetGameObjectPtr())
                DestroyGameObjectTree(*childObject);
            else
                DestroyObject(child);
        }
        transform->RemoveFromParent();
    }

    while (gameObject.GetComponentCount() != 0)
    {
        // Working from the end keeps a Transform at index 0 until last: with three components the
        // order is 2, 1, 0. Each leaves the list before it is destroyed, so the list never holds a
        // dead pointer.
        const size_t last = gameObject.GetComponentCount() - 1;
        Norva::Component* component = gameObject.GetComponentPairAtIndex(last).component;
        gameObject.RemoveComponentAt(last);
        DestroyObject(component);
    }
    DestroyObject(&gameObject);
}
}

void DestroyObjectChecked(Object* object, bool /*allowDestroyingAssets*/)
{
    if (object == nullptr || object->GetInstanceID() == kInstanceIDNone)
        return;
    // Only the lowest bit blocks destruction; the object is then left untouched and the refusal is
    // logged against it.
    if ((IsImmediateDestructionDisabled() & 1) != 0)
    {
        ErrorStringObject("Destroying objects immediately is not permitted during physics trigger and contact callbacks or animation events.",
                          object->GetInstanceID());
        return;
    }

    if (object->Is<GameObject>())
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Components that are live must hear that they stop being so.
        if (gameObject.IsActiveInHierarchy())
        {
            gameObject.WillDestroy();
            gameObject.Deactivate(0);
        }
        DestroyGameObjectTree(gameObject);
        return;
    }

    if (object->Is<Norva::Component>())
    {
        Norva::Component* component = static_cast<Norva::Component*>(object);
        if (GameObject* owner = component->GetGameObjectPtr())
        {
            // Deactivation happens while the component is still attached, since it needs its owner
            // here.
            if (component->GetGameObject().IsActiveInHierarchy())
                component->Deactivate(0);
            // Looked up after Deactivate, so the index fits the list as it stands at removal. A
            // negative index means the owner does not list the component.
            const int index = owner->GetComponentIndex(component);
            if (index >= 0)
                owner->RemoveComponentAt(static_cast<size_t>(index));
        }
        // A transform destroyed on its own must not leave its father or its
        // children pointing at it.
        if (object->Is<Transform>())
        {
            Transform* transform = static_cast<Transform*>(object);
            // Must come before the parent is cleared, because the parent link is what leads to the
            // list to leave. The children are not destroyed; they are left without a parent.
            transform->RemoveFromParent();
            transform->SetParentInternal(nullptr);
            dynamic_array<Transform*>& children = transform->GetChildrenInternal();
            for (Transform* child : children)
            {
                if (child != nullptr)
                    child->SetParentInternal(nullptr);
            }
            children.clear();
        }
    }
    DestroyObjectInternal(object);
}

void SendMessageToAllActiveGameObjects(const MessageRecord& message, MessageData& data)
{
    // Handlers may activate, deactivate or destroy game objects: take the
    // receivers first and look each one up again before sending.
    dynamic_array<InstanceID> receivers(kMemTempAlloc);
    for (GameObjectListNode* list : {GetActiveTaggedGameObjects(), GetActiveUntaggedGameObjects()})
    {
        if (list == nullptr)
            continue;
        // Starts after the sentinel and stops on reaching it, so its null owner is never read; an
        // empty list adds nothing.
        for (GameObjectListNode* node = list->next; node != list; node = node->next)
            receivers.push_back(node->owner->GetInstanceID());
    }
    for (InstanceID id : receivers)
    {
        // An ID whose object is gone finds nothing, where a stored pointer would dangle. Objects
        // switched off by an earlier handler are skipped, and those activated during the sending
        // are not in the receivers and get nothing.
        Object* object = FindObjectByInstanceID(id);
        if (object != nullptr && object->Is<GameObject>() && static_cast<GameObject*>(object)->IsActiveInHierarchy())
            static_cast<GameObject*>(object)->DispatchMessage(message, data);
    }
}
