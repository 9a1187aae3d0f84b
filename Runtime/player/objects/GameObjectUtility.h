#pragma once
// Creating game objects, adding components with the components they require,
// the rules that refuse conflicting or duplicate components, and the guarded
// destruction of components, game-object hierarchies and other objects.
#include <cstdint>
#include <string>

#include "Runtime/core/scripting/ScriptingTypes.h"

template<class T>
class dynamic_array;
class GameObject;
class Object;
struct MessageRecord;
struct MessageData;

namespace Norva { class Component; }

// One component accepted while an addition is being checked; the managed
// class is the script class of a ManagedBehaviour, null for native classes.
struct PendingComponent
{
    int32_t classID;
    const ScriptingClass* managedClass;
};

// Checks the add rules for classID and everything it requires. toAdd
// receives the components to create, required ones first. error may be null.
bool CanAddComponent(GameObject& gameObject, int32_t classID, const ScriptingClass* managedClass,
                     dynamic_array<PendingComponent>& toAdd, dynamic_array<PendingComponent>& pending, std::string* error);
// Creates nothing unless the whole check passes; answers the component asked for.
Norva::Component* AddComponentWithRequirements(GameObject& gameObject, int32_t classID, const ScriptingClass* managedClass, std::string* error);
// Creates and attaches one component, without the rules.
Norva::Component* AddComponentToGameObject(GameObject& gameObject, int32_t classID, const ScriptingClass* managedClass, std::string* error);
// By class name (a leading "NorvaEngine." is ignored): a native component
// class, else a script class of that name.
Norva::Component* AddComponent(GameObject& gameObject, const char* className, std::string* error);
// By class ID, with the rules and requirements.
Norva::Component* AddComponent(GameObject& gameObject, int32_t classID, std::string* error);
// The same without an error text for the caller; refusals are logged.
Norva::Component* AddComponentByClassID(GameObject& gameObject, int32_t classID);
// No rules, no messages.
Norva::Component* AddComponentUnchecked(GameObject& gameObject, int32_t classID);

// False with the reason in error (when given) when the component may not go.
bool CanRemoveComponent(Norva::Component& component, std::string* error);

// A registered, reset, named, awakened (mode 4) and active game object, then
// the components named by class in order. The list of names ends with null.
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...);
// The same with the hide flags set first; activated only when asked.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstComponent, ...);
// Named name ("New Game Object" for null) with a Transform.
GameObject* CreateGameObjectWithName(const char* name);

// The one destruction entry: a game object with its children and
// components, a component (when the rules allow it) or any other object.
// Every refusal is logged and destroys nothing.
void DestroyObjectChecked(Object* object, bool skipDependencyCheck = false);
// Unregisters the whole hierarchy and hands it to the batch-delete thread.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// The first component of the class or a derived one; for ManagedBehaviour
// the first whose script class is the managed object's class or a base of it.
Norva::Component* FindComponentForBinding(GameObject& gameObject, int32_t classID, ScriptingObject* managedObject);

// Sends the message to every game object that is active in the hierarchy.
void SendMessageToAllActiveGameObjects(const MessageRecord& message, MessageData& data);
