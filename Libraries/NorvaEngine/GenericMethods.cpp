#include "Libraries/NorvaEngine/GenericMethods.h"

#include <string>

#include "Libraries/NorvaEngine/GameObjectCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
trx::SystemType* TypeOfClass(const trx::Class* klass)
{
    return trx::GetTypeObject(klass);
}

trx::Object* CastToClass(trx::Object* object, const trx::Class* klass)
{
    if (object == nullptr || trx::IsSubclassOf(object->GetClass(), klass))
        return object;
    const std::string message = "Cannot cast from source type " + object->GetClass()->FullName() + " to destination type " + klass->FullName() + ".";
    trx::RaiseInvalidCastException(message.c_str());
}

trx::Object* FirstAttributeOfClassOrNull(const trx::Class* klass, const trx::Class* attributeClass)
{
    trx::ArrayBase* attributes = klass != nullptr ? trx::GetCustomAttributes(klass, attributeClass, true) : nullptr;
    if (attributes == nullptr || attributes->Length() == 0)
        return nullptr;
    return *static_cast<trx::Object**>(attributes->RawData());
}

void RaiseWrongEventDataType(trx::Object* data, const trx::Class* expected)
{
    const std::string message = "Invalid type: " + data->GetClass()->FullName() + " passed to event expecting " + expected->FullName() + ".";
    trx::RaiseArgumentException(message.c_str());
}

trx::Object* GameObjectGetComponentFastPath(GameObject* self, trx::SystemType* type, void* slotEnd)
{
    return NORVA_CHECKED_CALL(GameObject, GetComponentFastPath)(
        self, type, slotEnd);
}

trx::Object* ComponentGetComponentFastPath(Component* self, trx::SystemType* type, void* slotEnd)
{
    return NORVA_CHECKED_CALL(Component, GetComponentFastPath)(
        self, type, slotEnd);
}
} // namespace NorvaEngine
