#include "Platform/Trevix/corlib/Collections.h"

#include "Platform/Trevix/corlib/CoreLibrary.h"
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
    return int32_t(uint32_t(address >> 4) ^ uint32_t(address >> 36));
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
    listEnumerator->flags = (listEnumerator->flags & ~uint32_t(0x7)) | kTypeNestedPublic | kTypeSealed;
    SetDeclaringType(listEnumerator, ClassOf<GenericListDefinition>());
    RegisterGenericDefinition(kCoreLibraryImageName, kCollectionsNamespace, "Dictionary`2", ClassOf<GenericDictionaryDefinition>());
    RegisterClass<IEnumerator>(kCoreLibraryImageName, "System.Collections", "IEnumerator")
        .Method("MoveNext", &IEnumerator::MoveNext)
        .Method("get_Current", &IEnumerator::get_Current)
        .Method("Reset", &IEnumerator::Reset);
    RegisterClass<IEnumerable>(kCoreLibraryImageName, "System.Collections", "IEnumerable").Method("GetEnumerator", &IEnumerable::GetEnumerator);
    RegisterClass<IDisposable>(kCoreLibraryImageName, "System", "IDisposable").Method("Dispose", &IDisposable::Dispose);
}
} // namespace trx
