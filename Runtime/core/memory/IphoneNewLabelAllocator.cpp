#include "Runtime/core/memory/IphoneNewLabelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Header just before the user pointer: {tag, (size << 8) | log2(offset)}.
// The tag mixes in the user address, so stale or foreign bytes that happen to
// look like a header don't match, and it is wiped on free.
namespace
{
const uint64_t kTagMagic = 0x4E4557444C54414EULL;
const size_t kLabelHeaderSize = 16;
const size_t kMaxSize = (SIZE_MAX >> 8) - 4096;

struct BlockHeader
{
    uint64_t tag;
    uint64_t sizeAndShift;
};

uint64_t TagFor(const void* user)
{
    return kTagMagic ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user));
}

size_t HeaderOffsetFor(size_t alignment)
{
    size_t offset = kLabelHeaderSize;
    while (offset < alignment)
        offset <<= 1;
    return offset;
}

unsigned Log2(size_t value)
{
    unsigned shift = 0;
    while ((size_t(1) << shift) < value)
        ++shift;
    return shift;
}

// The manager asks every allocator about pointers it may not own, and some of
// those have an allocator's bookkeeping just in front; reading it is harmless
// but the address sanitizer would report it.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
BlockHeader LabelReadHeader(const void* user)
{
    const volatile uint64_t* words = reinterpret_cast<const volatile uint64_t*>(static_cast<const char*>(user) - kLabelHeaderSize);
    return BlockHeader{words[0], words[1]};
}

void WriteHeader(void* user, size_t size, size_t offset)
{
    BlockHeader header{TagFor(user), (static_cast<uint64_t>(size) << 8) | Log2(offset)};
    memcpy(static_cast<char*>(user) - kLabelHeaderSize, &header, sizeof(header));
}

char* SystemBlockOf(const void* user)
{
    size_t offset = size_t(1) << (LabelReadHeader(user).sizeAndShift & 0xFF);
    return const_cast<char*>(static_cast<const char*>(user)) - offset;
}
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name)
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    size_t offset = HeaderOffsetFor(alignment);
    if (size > kMaxSize || offset > kMaxSize - size)
        return nullptr;
    void* system = nullptr;
    // malloc's 16-byte alignment already suits the smallest offset.
    if (offset == kLabelHeaderSize)
        system = malloc(size + offset);
    else if (posix_memalign(&system, offset, size + offset) != 0)
        system = nullptr;
    if (system == nullptr)
        return nullptr;
    void* user = static_cast<char*>(system) + offset;
    WriteHeader(user, size, offset);
    return user;
}

void* IphoneNewLabelAllocator::Reallocate(void* pointer, size_t size, size_t alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    size_t oldOffset = reinterpret_cast<char*>(pointer) - SystemBlockOf(pointer);
    size_t offset = HeaderOffsetFor(alignment);
    if (offset == kLabelHeaderSize && oldOffset == kLabelHeaderSize)
    {
        if (size > kMaxSize)
            return nullptr;
        char* system = static_cast<char*>(realloc(SystemBlockOf(pointer), size + offset));
        if (system == nullptr)
            return nullptr;
        WriteHeader(system + offset, size, offset);
        return system + offset;
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    size_t oldSize = GetPtrSize(pointer);
    memcpy(moved, pointer, oldSize < size ? oldSize : size);
    Deallocate(pointer);
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    char* system = SystemBlockOf(pointer);
    memset(static_cast<char*>(pointer) - kLabelHeaderSize, 0, kLabelHeaderSize);
    free(system);
}

bool IphoneNewLabelAllocator::Contains(const void* pointer) const
{
    if (pointer == nullptr || (reinterpret_cast<uintptr_t>(pointer) & 15) != 0)
        return false;
    BlockHeader header = LabelReadHeader(pointer);
    return header.tag == TagFor(pointer) && (header.sizeAndShift & 0xFF) >= 4 && (header.sizeAndShift & 0xFF) < 32;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* pointer) const
{
    return static_cast<size_t>(LabelReadHeader(pointer).sizeAndShift >> 8);
}
