/*
 * Builds a component for a given type record, picking the behaviour or the plain variant by a flag
 * and passing the record on as the object's identity.
 */
#include "Runtime/player/PlaceholderComponent.h"

#include <new>

namespace
{
template<class T>
Object* Construct(const TypeRecord* type, MemoryLabel label, ObjectCreationMode mode)
{
    // The block is aligned to at least 16 bytes, whatever T needs.
    void* memory = AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode, type);
}
}

Object* ProducePlaceholderComponent(const TypeRecord* type, bool isBehaviour, MemoryLabel label, ObjectCreationMode mode)
{
    if (isBehaviour)
        return Construct<PlaceholderBehaviour>(type, label, mode);
    return Construct<PlaceholderComponent>(type, label, mode);
}
