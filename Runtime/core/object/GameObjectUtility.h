#pragma once
// Creating game objects, adding components and destroying game objects with
// their components and children: the small core of these operations that the
// object model itself relies on. The player runtime's full rules (required
// and disallowed components, destruction order) build on top of them.
#include <cstdint>
#include <string>

class GameObject;
class Object;
struct MessageRecord;
struct MessageData;

namespace Norva { class Component; }

// Produces a component of the class and adds it (AddComponentInternal).
// Answers null and fills error (when given) for a class that is not a
// concrete component or a second Transform.
Norva::Component* AddComponent(GameObject& gameObject, int32_t classID, std::string* error);
// The same without an error text for the caller; refusals are logged.
Norva::Component* AddComponentByClassID(GameObject& gameObject, int32_t classID);

// A registered, reset, named, awakened (mode 4) and active game object, then
// the components named by class in order. The list of names ends with null.
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...);
// Named name ("New Game Object" for null) with a Transform.
GameObject* CreateGameObjectWithName(const char* name);

// Destroys a game object with its children and components, or a component
// (removed from its game object first), or any other object. Null and objects
// already gone are ignored; refused while immediate destruction is disabled.
void DestroyObjectChecked(Object* object, bool allowDestroyingAssets = false);

// Sends the message to every game object that is active in the hierarchy.
void SendMessageToAllActiveGameObjects(const MessageRecord& message, MessageData& data);
