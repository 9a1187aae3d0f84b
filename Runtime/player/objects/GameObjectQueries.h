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
struct TypeRecord;
namespace Norva { class Component; }

// Active game objects whose tag equals tag, in the active list's order.
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& out);
// The first enabled Camera among the active game objects tagged 5.
Norva::Component* FindMainCamera();

// For scripts: the tag value of a tag name; a null or undefined name raises
// an exception into the script and answers -1.
int32_t TagFromScriptName(const char* name);

// "null", or "name (NorvaEngine.Class)", or "name (ScriptClass)" for a script.
std::string GetObjectDisplayName(const Object* object);
// Root-to-object transform names joined by "/"; empty for other objects.
std::string GetHierarchyPath(const Object* object);
std::string GetSceneHierarchyPathText(const Object* object);
Transform* GetTransformOf(Object* object);

Norva::Component* GetComponentInParentsExact(GameObject& gameObject, int32_t classID);
Norva::Component* GetComponentInParents(GameObject& gameObject, int32_t classID);
// Appends the components of the type (or derived) of the game object when it
// is active in the hierarchy or includeInactive is set, then those of every
// child's game object; inactive children are still walked.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeRecord* type, dynamic_array<Norva::Component*>& out);
