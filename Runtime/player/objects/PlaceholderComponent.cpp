#include "Runtime/player/objects/PlaceholderComponent.h"

#include <new>

namespace
{
template<class T>
Object* Construct(const TypeRecord* type, MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode, type);
}
}

size_t GetPlaceholderSize(PlaceholderKind kind)
{
    switch (kind)
    {
        case PlaceholderKind::kBehaviour: return sizeof(PlaceholderBehaviour);
        case PlaceholderKind::kRenderer: return sizeof(PlaceholderRenderer);
        default: return sizeof(PlaceholderComponent);
    }
}

Object* ProducePlaceholderComponent(const TypeRecord* type, PlaceholderKind kind, MemoryLabel label, ObjectCreationMode mode)
{
    switch (kind)
    {
        case PlaceholderKind::kBehaviour: return Construct<PlaceholderBehaviour>(type, label, mode);
        case PlaceholderKind::kRenderer: return Construct<PlaceholderRenderer>(type, label, mode);
        default: return Construct<PlaceholderComponent>(type, label, mode);
    }
}
