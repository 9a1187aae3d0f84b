#pragma once
// Game-object queries shared by several subsystems: tags, the main camera,
// naming objects for messages and walking the transform hierarchy.
#include <cstdint>
#include <string>

template<class T>
class dynamic_array;
class GameObject;
class Object;
class Transform;
namespace Norva { class Component; }

// Active game objects whose tag equals tag, in the active list's order.
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& out);
// The first enabled Camera among the active game objects tagged 5.
Norva::Component* FindMainCamera();

// "null", or "name (NorvaEngine.Class)".
std::string GetObjectDisplayName(const Object* object);
// Root-to-object transform names joined by "/"; empty for other objects.
std::string GetHierarchyPath(const Object* object);
std::string GetSceneHierarchyPathText(const Object* object);
Transform* GetTransformOf(Object* object);

Norva::Component* GetComponentInParentsExact(GameObject& gameObject, int32_t classID);
Norva::Component* GetComponentInParents(GameObject& gameObject, int32_t classID);
