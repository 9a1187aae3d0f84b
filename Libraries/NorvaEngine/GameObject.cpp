// NorvaEngine.GameObject and NorvaEngine.Component: creating game objects,
// adding and finding components, activity, layer and tag.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GameObjectCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Ref.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
namespace
{
using ComponentArray = trx::Array<Component*>;

trx::Object* GetComponentsInternal(GameObject* self, trx::SystemType* type, bool useSearchTypeAsElementType, bool recursive, bool includeInactive,
                                   bool upward, trx::Object* results)
{
    return NORVA_CHECKED_CALL(GameObject, GetComponentsInternal)(self, type, useSearchTypeAsElementType, recursive, includeInactive, upward, results);
}

// The search answers an array of components; anything else is a cast the
// runtime refuses.
ComponentArray* AsComponentArray(trx::Object* found)
{
    if (found == nullptr)
        return nullptr;
    const trx::Class* expected = trx::ClassOf<ComponentArray>();
    if (!trx::IsSubclassOf(found->GetClass(), expected))
        trx::RaiseInvalidCastException("Cannot cast the search result to NorvaEngine.Component[].");
    return static_cast<ComponentArray*>(found);
}

void CreateGameObject(GameObject* self, trx::String* name)
{
    NORVA_CHECKED_CALL(GameObject, Internal_CreateGameObject)(self, name);
}

GameObject* GameObjectOrRaise(Component* self)
{
    return trx::Ref<GameObject>(self->get_gameObject()).operator->();
}
} // namespace

// --- GameObject ---

void GameObject::Construct()
{
    CreateGameObject(this, nullptr);
}

void GameObject::ConstructWithName(trx::String* name)
{
    CreateGameObject(this, name);
}

void GameObject::ConstructWithComponents(trx::String* name, trx::Array<trx::SystemType*>* components)
{
    CreateGameObject(this, name);
    if (components == nullptr)
        trx::RaiseNullReferenceException();
    for (int64_t i = 0; i < components->LongLength(); ++i)
        AddComponent(components->Data()[i]);
}

Component* GameObject::AddComponent(trx::SystemType* type)
{
    return static_cast<Component*>(
        NORVA_CHECKED_CALL(GameObject, Internal_AddComponentWithType)(this, type));
}

Component* GameObject::GetComponent(trx::SystemType* type)
{
    return static_cast<Component*>(NORVA_CHECKED_CALL(GameObject, GetComponent)(this, type));
}

Component* GameObject::GetComponentInChildrenIncluding(trx::SystemType* type, bool includeInactive)
{
    return static_cast<Component*>(NORVA_CHECKED_CALL(GameObject, GetComponentInChildren)(this, type, includeInactive));
}

Component* GameObject::GetComponentInParent(trx::SystemType* type)
{
    return static_cast<Component*>(
        NORVA_CHECKED_CALL(GameObject, GetComponentInParent)(this, type));
}

ComponentArray* GameObject::GetComponents(trx::SystemType* type)
{
    return AsComponentArray(GetComponentsInternal(this, type, false, false, true, false, nullptr));
}

ComponentArray* GameObject::GetComponentsInChildrenIncluding(trx::SystemType* type, bool includeInactive)
{
    return AsComponentArray(GetComponentsInternal(this, type, false, true, includeInactive, false, nullptr));
}

ComponentArray* GameObject::GetComponentsInParentIncluding(trx::SystemType* type, bool includeInactive)
{
    return AsComponentArray(GetComponentsInternal(this, type, false, true, includeInactive, true, nullptr));
}

Transform* GameObject::get_transform()
{
    return static_cast<Transform*>(NORVA_CHECKED_CALL(GameObject, get_transform)(this));
}

int32_t GameObject::get_layer()
{
    return NORVA_CHECKED_CALL(GameObject, get_layer)(this);
}

void GameObject::set_layer(int32_t layer)
{
    NORVA_CHECKED_CALL(GameObject, set_layer)(this, layer);
}

void GameObject::SetActive(bool active)
{
    NORVA_CHECKED_CALL(GameObject, SetActive)(this, active);
}

bool GameObject::get_activeSelf()
{
    return NORVA_CHECKED_CALL(GameObject, get_activeSelf)(this);
}

bool GameObject::get_activeInHierarchy()
{
    return NORVA_CHECKED_CALL(GameObject, get_activeInHierarchy)(this);
}

trx::String* GameObject::get_tag()
{
    return NORVA_CHECKED_CALL(GameObject, get_tag)(this);
}

void GameObject::set_tag(trx::String* tag)
{
    NORVA_CHECKED_CALL(GameObject, set_tag)(this, tag);
}

void GameObject::SendMessage(trx::String* name, trx::Object* value, int32_t options)
{
    NORVA_CHECKED_CALL(GameObject, SendMessage)(this, name, value, options);
}

GameObject* GameObject::Find(trx::String* name)
{
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(GameObject, Find)(name));
}

trx::Array<GameObject*>* GameObject::FindGameObjectsWithTag(trx::String* tag)
{
    return static_cast<trx::Array<GameObject*>*>(
        NORVA_CHECKED_CALL(GameObject, FindGameObjectsWithTag)(tag));
}

// --- Component: its own calls, and forwards to its game object ---

Transform* Component::get_transform()
{
    return static_cast<Transform*>(NORVA_CHECKED_CALL(Component, get_transform)(this));
}

GameObject* Component::get_gameObject()
{
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Component, get_gameObject)(this));
}

Component* Component::GetComponent(trx::SystemType* type)
{
    return GameObjectOrRaise(this)->GetComponent(type);
}

Component* Component::GetComponentByName(trx::String* name)
{
    return static_cast<Component*>(
        NORVA_CHECKED_CALL(Component, GetComponent)(this, name));
}

Component* Component::GetComponentInChildrenIncluding(trx::SystemType* type, bool includeInactive)
{
    return GameObjectOrRaise(this)->GetComponentInChildrenIncluding(type, includeInactive);
}

Component* Component::GetComponentInParent(trx::SystemType* type)
{
    return GameObjectOrRaise(this)->GetComponentInParent(type);
}

ComponentArray* Component::GetComponents(trx::SystemType* type)
{
    return GameObjectOrRaise(this)->GetComponents(type);
}

void Component::GetComponentsIntoList(trx::SystemType* type, trx::List<Component*>* results)
{
    NORVA_CHECKED_CALL(Component, GetComponentsForListInternal)(
        this, type, results);
}

ComponentArray* Component::GetComponentsInChildrenIncluding(trx::SystemType* type, bool includeInactive)
{
    return GameObjectOrRaise(this)->GetComponentsInChildrenIncluding(type, includeInactive);
}

ComponentArray* Component::GetComponentsInParentIncluding(trx::SystemType* type, bool includeInactive)
{
    return GameObjectOrRaise(this)->GetComponentsInParentIncluding(type, includeInactive);
}

trx::String* Component::get_tag()
{
    return GameObjectOrRaise(this)->get_tag();
}

void Component::set_tag(trx::String* tag)
{
    GameObjectOrRaise(this)->set_tag(tag);
}

bool Component::CompareTag(trx::String* tag)
{
    return NORVA_CHECKED_CALL(Component, CompareTag)(this, tag);
}

void Component::SendMessageWithOptions(trx::String* name, trx::Object* value, int32_t options)
{
    NORVA_CHECKED_CALL(Component, SendMessage)(this, name, value, options);
}

void Component::SendMessageUpwardsWithOptions(trx::String* name, trx::Object* value, int32_t options)
{
    NORVA_CHECKED_CALL(Component, SendMessageUpwards)(this, name, value, options);
}

void Component::BroadcastMessageWithOptions(trx::String* name, trx::Object* value, int32_t options)
{
    NORVA_CHECKED_CALL(Component, BroadcastMessage)(this, name, value, options);
}

void RegisterGameObjectApi()
{
    trx::RegisterClass<Component>(kNorvaEngineImageName, "NorvaEngine", "Component")
        .Parent<Object>()
        .Method("get_transform", &Component::get_transform)
        .Method("get_gameObject", &Component::get_gameObject)
        .Method("GetComponent", &Component::GetComponent)
        .Method("GetComponent", &Component::GetComponentByName)
        .Method("GetComponentInChildren", &Component::GetComponentInChildren)
        .Method("GetComponentInChildren", &Component::GetComponentInChildrenIncluding)
        .Method("GetComponentInParent", &Component::GetComponentInParent)
        .Method("GetComponents", &Component::GetComponents)
        .Method("GetComponents", &Component::GetComponentsIntoList)
        .Method("GetComponentsInChildren", &Component::GetComponentsInChildren)
        .Method("GetComponentsInChildren", &Component::GetComponentsInChildrenIncluding)
        .Method("GetComponentsInParent", &Component::GetComponentsInParent)
        .Method("GetComponentsInParent", &Component::GetComponentsInParentIncluding)
        .Method("get_tag", &Component::get_tag)
        .Method("set_tag", &Component::set_tag)
        .Method("CompareTag", &Component::CompareTag)
        .Method("SendMessage", &Component::SendMessage)
        .Method("SendMessage", &Component::SendMessageWithValue)
        .Method("SendMessage", &Component::SendMessageWithOptions)
        .Method("SendMessageUpwards", &Component::SendMessageUpwards)
        .Method("SendMessageUpwards", &Component::SendMessageUpwardsWithValue)
        .Method("SendMessageUpwards", &Component::SendMessageUpwardsWithOptions)
        .Method("BroadcastMessage", &Component::BroadcastMessage)
        .Method("BroadcastMessage", &Component::BroadcastMessageWithValue)
        .Method("BroadcastMessage", &Component::BroadcastMessageWithOptions);
    trx::RegisterClass<GameObject>(kNorvaEngineImageName, "NorvaEngine", "GameObject")
        .Parent<Object>()
        .Flags(trx::kTypeSealed)
        .Constructor(&GameObject::Construct)
        .Constructor(&GameObject::ConstructWithName)
        .Constructor(&GameObject::ConstructWithComponents)
        .Method("AddComponent", &GameObject::AddComponent)
        .Method("GetComponent", &GameObject::GetComponent)
        .Method("GetComponentInChildren", &GameObject::GetComponentInChildren)
        .Method("GetComponentInChildren", &GameObject::GetComponentInChildrenIncluding)
        .Method("GetComponentInParent", &GameObject::GetComponentInParent)
        .Method("GetComponents", &GameObject::GetComponents)
        .Method("GetComponentsInChildren", &GameObject::GetComponentsInChildren)
        .Method("GetComponentsInChildren", &GameObject::GetComponentsInChildrenIncluding)
        .Method("GetComponentsInParent", &GameObject::GetComponentsInParent)
        .Method("GetComponentsInParent", &GameObject::GetComponentsInParentIncluding)
        .Method("get_transform", &GameObject::get_transform)
        .Method("get_layer", &GameObject::get_layer)
        .Method("set_layer", &GameObject::set_layer)
        .Method("SetActive", &GameObject::SetActive)
        .Method("get_activeSelf", &GameObject::get_activeSelf)
        .Method("get_activeInHierarchy", &GameObject::get_activeInHierarchy)
        .Method("get_tag", &GameObject::get_tag)
        .Method("set_tag", &GameObject::set_tag)
        .Method("SendMessage", &GameObject::SendMessage)
        .Method("Find", &GameObject::Find)
        .Method("FindGameObjectsWithTag", &GameObject::FindGameObjectsWithTag);
}
} // namespace NorvaEngine
