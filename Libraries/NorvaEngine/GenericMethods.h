#pragma once
// The type-parameterised forms of the script API's lookups and factories:
// each turns T into its System.Type, calls the non-generic member and
// converts the result. "Cast" conversions raise InvalidCastException for a
// result that is not a T; AddComponent<T> tests instead (null for another
// class). GetComponent<T> takes the fast path, which answers only components
// of the requested type, so its slot needs no conversion.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
// The System.Type of a class.
trx::SystemType* TypeOfClass(const trx::Class* klass);
// Null stays null; an object of klass (or below) passes; anything else raises
// InvalidCastException naming both classes.
trx::Object* CastToClass(trx::Object* object, const trx::Class* klass);
// The fast-path lookups; the found component is also written one pointer
// before slotEnd.
trx::Object* GameObjectGetComponentFastPath(GameObject* self, trx::SystemType* type, void* slotEnd);
trx::Object* ComponentGetComponentFastPath(Component* self, trx::SystemType* type, void* slotEnd);

template<class T>
trx::SystemType* TypeOf()
{
    return TypeOfClass(trx::ClassOf<T>());
}

template<class T>
T* CastTo(trx::Object* object)
{
    return static_cast<T*>(CastToClass(object, trx::ClassOf<T>()));
}

// A new array of T holding the source's elements, each cast to T; null for null.
template<class T, class Source>
trx::Array<T*>* CastObjectArray(trx::Array<Source*>* source)
{
    if (source == nullptr)
        return nullptr;
    auto* result = trx::Array<T*>::New(source->Length());
    for (int32_t i = 0; i < source->Length(); ++i)
        (*result)[i] = CastTo<T>((*source)[i]);
    return result;
}

// The first of the class's attributes of class attributeClass (inherited
// ones included, in the order the runtime lists them); null when none.
trx::Object* FirstAttributeOfClassOrNull(const trx::Class* klass, const trx::Class* attributeClass);
template<class T>
T* FirstAttributeOfType(const trx::Class* klass)
{
    return CastTo<T>(FirstAttributeOfClassOrNull(klass, trx::ClassOf<T>()));
}

template<class T>
int32_t ListLengthOrZero(trx::List<T>* list)
{
    return list != nullptr ? list->get_Count() : 0;
}

// Event data of the kind a handler expects; null raises
// NullReferenceException, another kind ArgumentException naming both.
[[noreturn]] void RaiseWrongEventDataType(trx::Object* data, const trx::Class* expected);
template<class T>
T* CheckEventDataType(trx::Object* data)
{
    if (data == nullptr)
        trx::RaiseNullReferenceException();
    if (!trx::IsSubclassOf(data->GetClass(), trx::ClassOf<T>()))
        RaiseWrongEventDataType(data, trx::ClassOf<T>());
    return static_cast<T*>(data);
}

template<class T>
T* GetComponent(GameObject* self)
{
    // The result slot followed by the word whose address the engine gets.
    trx::Object* slot[2] = {nullptr, nullptr};
    GameObjectGetComponentFastPath(self, TypeOf<T>(), &slot[1]);
    return static_cast<T*>(slot[0]);
}

template<class T>
T* GetComponent(Component* self)
{
    trx::Object* slot[2] = {nullptr, nullptr};
    ComponentGetComponentFastPath(self, TypeOf<T>(), &slot[1]);
    return static_cast<T*>(slot[0]);
}

template<class T, class Owner>
T* GetComponentInChildren(Owner* self, bool includeInactive = false)
{
    return CastTo<T>(self->GetComponentInChildrenIncluding(TypeOf<T>(), includeInactive));
}

template<class T>
T* GetComponentInParent(Component* self)
{
    return CastTo<T>(self->GetComponentInParent(TypeOf<T>()));
}

template<class T, class Owner>
trx::Array<T*>* GetComponents(Owner* self)
{
    return CastObjectArray<T>(self->GetComponents(TypeOf<T>()));
}

template<class T, class Owner>
trx::Array<T*>* GetComponentsInChildren(Owner* self, bool includeInactive = false)
{
    return CastObjectArray<T>(self->GetComponentsInChildrenIncluding(TypeOf<T>(), includeInactive));
}

template<class T, class Owner>
trx::Array<T*>* GetComponentsInParent(Owner* self, bool includeInactive = false)
{
    return CastObjectArray<T>(self->GetComponentsInParentIncluding(TypeOf<T>(), includeInactive));
}

template<class T>
T* AddComponent(GameObject* self)
{
    Component* added = self->AddComponent(TypeOf<T>());
    return added != nullptr && trx::IsSubclassOf(added->GetClass(), trx::ClassOf<T>()) ? static_cast<T*>(added) : nullptr;
}

template<class T>
T* Instantiate(T* original)
{
    return CastTo<T>(Object::Instantiate(original));
}

// Unlike the non-generic form, the clone keeps the source's world pose.
template<class T>
T* Instantiate(T* original, Transform* parent, bool worldPositionStays = true)
{
    return CastTo<T>(Object::InstantiateUnderKeeping(original, parent, worldPositionStays));
}

template<class T>
T* Instantiate(T* original, Vector3 position, Quaternion rotation)
{
    return CastTo<T>(Object::InstantiateAt(original, position, rotation));
}

template<class T>
T* Instantiate(T* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    return CastTo<T>(Object::InstantiateAtUnder(original, position, rotation, parent));
}

template<class T>
T* FindObjectOfType()
{
    return CastTo<T>(Object::FindObjectOfType(TypeOf<T>()));
}

// The search answers an array of the type's own class, so its elements are
// read by address rather than through an array type it is not.
template<class T>
trx::Array<T*>* FindObjectsOfType()
{
    trx::ArrayBase* found = Object::FindObjectsOfType(TypeOf<T>());
    if (found == nullptr)
        return nullptr;
    auto* result = trx::Array<T*>::New(found->Length());
    for (int32_t i = 0; i < found->Length(); ++i)
        (*result)[i] = CastTo<T>(*static_cast<trx::Object**>(found->ElementAddress(i, int32_t(sizeof(trx::Object*)))));
    return result;
}

template<class T>
T* GetBuiltinResource(trx::String* path)
{
    return CastTo<T>(Resources::GetBuiltinResource(TypeOf<T>(), path));
}

template<class T>
T* CreateInstance()
{
    return CastTo<T>(ScriptableObject::CreateInstanceFromType(TypeOf<T>()));
}
} // namespace NorvaEngine
