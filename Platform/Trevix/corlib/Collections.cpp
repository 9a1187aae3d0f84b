/*
 * Supplies the non-template half of the collections: equality and hashing for references known
 * only at run time, unboxing of delegate answers, the shared enumeration errors, and registration.
 * ManagedObjectEquals and ManagedObjectHash branch alike on string, boxed value and other object,
 * which keeps equal keys in the same bucket. RegisterCollections publishes the open generic
 * classes and the interfaces under their managed names.
 */
#include "Platform/Trevix/corlib/Collections.h"

#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/ObjectCollections.h"
#include "Platform/Trevix/corlib/SystemString.h"

namespace trx
{
int32_t ManagedStringHash(const String* text)
{
    return StringHash(const_cast<String*>(text));
}

int32_t ManagedIdentityHash(const void* object)
{
    // Objects never move, so the address is a stable identity.
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    // Drops the low four bits and folds the upper half in, the shifts being 32 apart. Address
    // 0x7F1234567890 gives 0x23456789 ^ 0x7F1 = 0x23456078.
    return int32_t(uint32_t(address >> 4) ^ uint32_t(address >> 36));
}

bool ManagedObjectEquals(const Object* a, const Object* b)
{
    if (a == b)
        return true;
    // The classes must match exactly, so a boxed int 1 and a boxed long 1 are different keys.
    if (a == nullptr || b == nullptr || a->GetClass() != b->GetClass())
        return false;
    if (a->GetClass() == ClassOf<String>())
        return static_cast<const String*>(a)->Equals(static_cast<const String*>(b));
    // The value's bytes start right after the object header in both boxes.
    if (a->GetClass()->isValueType)
        return ValueEquals(a->GetClass(), reinterpret_cast<const uint8_t*>(a) + kHeaderSize, reinterpret_cast<const uint8_t*>(b) + kHeaderSize);
    return false;
}

int32_t ManagedObjectHash(const Object* object)
{
    if (object == nullptr)
        return 0;
    if (object->GetClass() == ClassOf<String>())
        return ManagedStringHash(static_cast<const String*>(object));
    // Has to go by content as equality does; hashing the box's address would part equal boxes.
    if (object->GetClass()->isValueType)
        return ValueHash(object->GetClass(), reinterpret_cast<const uint8_t*>(object) + kHeaderSize);
    return ManagedIdentityHash(object);
}

int32_t UnboxInt32(Object* result)
{
    // An exact class check: a boxed value of another type also reads as 0, with no conversion.
    if (result == nullptr || result->GetClass() != ClassOf<int32_t>())
        return 0;
    return *static_cast<int32_t*>(UnboxValue(result));
}

bool UnboxBoolean(Object* result)
{
    // Anything but a boxed bool is a "no", so a predicate without an answer matches nothing.
    if (result == nullptr || result->GetClass() != ClassOf<bool>())
        return false;
    return *static_cast<bool*>(UnboxValue(result));
}

void RaiseCollectionModified()
{
    RaiseInvalidOperationException("Collection was modified; enumeration operation may not execute.");
}

void RaiseEnumerationNotRunning()
{
    RaiseInvalidOperationException("Enumeration has either not started or has already finished.");
}

void RegisterCollections()
{
    RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "List`1", ClassOf<GenericListDefinition>());
    Class* listEnumerator = RegisterGenericDefinition(kCoreLibraryImageName, "", "Enumerator", ClassOf<GenericListEnumeratorDefinition>());
    // The low three bits are cleared first so that their old value can't mix with
    // kTypeNestedPublic.
    listEnumerator->flags = (listEnumerator->flags & ~uint32_t(0x7)) | kTypeNestedPublic | kTypeSealed;
    // The enumerators are registered with an empty namespace; the declaring type is what tells the
    // list's Enumerator from the dictionary's.
    SetDeclaringType(listEnumerator, ClassOf<GenericListDefinition>());
    RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "Dictionary`2", ClassOf<GenericDictionaryDefinition>());
    Class* dictionaryEnumerator = RegisterGenericDefinition(kCoreLibraryImageName, "", "Enumerator", ClassOf<GenericDictionaryEnumeratorDefinition>());
    dictionaryEnumerator->flags = (dictionaryEnumerator->flags & ~uint32_t(0x7)) | kTypeNestedPublic | kTypeSealed;
    SetDeclaringType(dictionaryEnumerator, ClassOf<GenericDictionaryDefinition>());
    Class* pair = RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "KeyValuePair`2", ClassOf<GenericKeyValuePairDefinition>());
    // The C++ class for the open pair derives from Object, so its managed parent is set by hand,
    // as KeyValuePair's own description does.
    pair->parent = ClassOf<SystemValueType>();
    RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "HashSet`1", ClassOf<GenericHashSetDefinition>());
    RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "Queue`1", ClassOf<GenericQueueDefinition>());
    RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "Stack`1", ClassOf<GenericStackDefinition>());
    RegisterObjectCollections();
    // Pointers to virtual members dispatch on the object, so these entries reach the implementing
    // class's override.
    RegisterClass<IEnumerator>(kCoreLibraryImageName, "System.Collections", "IEnumerator")
        .Method("MoveNext", &IEnumerator::MoveNext)
        .Method("get_Current", &IEnumerator::get_Current)
        .Method("Reset", &IEnumerator::Reset);
    RegisterClass<IEnumerable>(kCoreLibraryImageName, "System.Collections", "IEnumerable").Method("GetEnumerator", &IEnumerable::GetEnumerator);
    RegisterClass<IDisposable>(kCoreLibraryImageName, "System", "IDisposable").Method("Dispose", &IDisposable::Dispose);
}
} // namespace trx
