/*
 * Routes the kit's allocations to the host's callbacks or, when none are installed, to the C heap.
 * Memory_Initialize publishes a callback set through an atomic pointer, and KitAllocate reads it
 * and hands back the matching free function. The caller keeps that function and passes it to
 * KitRelease, so a block is freed by its own allocator even after the callbacks change.
 */
#include "Platform/AudioKit/KitMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace audiokit {
namespace {

struct MemoryCallbacks {
  MemoryAllocCallback alloc = nullptr;
  MemoryReallocCallback realloc = nullptr;
  MemoryFreeCallback free = nullptr;
  unsigned types = 0;
};

// Written by Memory_Initialize on the host's thread, read by the mixer and
// loader threads when they allocate.
std::atomic<MemoryCallbacks*> g_Callbacks{nullptr};
MemoryCallbacks g_Slots[2];
int g_Next = 0;

}  // namespace

Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, unsigned memoryTypeFlags) {
  if (pool != nullptr || poolLength != 0) return ERR_UNSUPPORTED;  // no fixed pool: the callbacks or the heap
  if ((alloc == nullptr) != (free == nullptr) || (realloc != nullptr && alloc == nullptr)) return ERR_INVALID_PARAM;
  if (alloc == nullptr) {
    g_Callbacks.store(nullptr);
    return OK;
  }
  // The slots alternate so that a thread still holding the previously published pointer reads an
  // intact set, not one being overwritten. The new set is filled before its address is stored.
  MemoryCallbacks& slot = g_Slots[g_Next];
  g_Next ^= 1;
  slot = MemoryCallbacks{alloc, realloc, free, memoryTypeFlags};
  g_Callbacks.store(&slot);
  return OK;
}

Result Debug_SetLevel(unsigned) { return ERR_UNSUPPORTED; }
Result Debug_GetLevel(unsigned* level) {
  if (level != nullptr) *level = 0;
  return ERR_UNSUPPORTED;
}

namespace detail {

void* KitAllocate(size_t bytes, unsigned type, MemoryFreeCallback* freeWith) {
  *freeWith = nullptr;
  // The callbacks take an unsigned length, so a larger size would be cut short by the cast.
  if (bytes == 0 || bytes > std::numeric_limits<unsigned>::max()) return nullptr;
  MemoryCallbacks* callbacks = g_Callbacks.load();
  if (callbacks == nullptr) return std::malloc(bytes);
  *freeWith = callbacks->free;
  return callbacks->alloc(static_cast<unsigned>(bytes), type);
}

void KitRelease(void* block, unsigned type, MemoryFreeCallback freeWith) {
  if (freeWith != nullptr) {
    freeWith(block, type);
  } else {
    std::free(block);
  }
}

}  // namespace detail
}  // namespace audiokit
