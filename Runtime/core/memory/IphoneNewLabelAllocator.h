#pragma once
// Serves the NewDelete label (the global operator new). Blocks come from the
// system allocator with a 16-byte tag in front, so ownership is decided from
// our own header instead of asking malloc about pointers it may never have
// handed out. Keeps no statistics.

#include "Runtime/core/memory/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;
};
