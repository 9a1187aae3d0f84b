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

FloatBuffer::FloatBuffer(FloatBuffer&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr)),
      m_Size(std::exchange(other.m_Size, 0)),
      m_Capacity(std::exchange(other.m_Capacity, 0)),
      m_Type(other.m_Type),
      m_Free(other.m_Free) {}

FloatBuffer& FloatBuffer::operator=(FloatBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    m_Data = std::exchange(other.m_Data, nullptr);
    m_Size = std::exchange(other.m_Size, 0);
    m_Capacity = std::exchange(other.m_Capacity, 0);
    m_Type = other.m_Type;
    m_Free = other.m_Free;
  }
  return *this;
}

FloatBuffer::~FloatBuffer() { Free(); }

void FloatBuffer::Free() {
  if (m_Data != nullptr) {
    if (m_Free != nullptr) {
      m_Free(m_Data, m_Type);
    } else {
      std::free(m_Data);
    }
  }
  m_Data = nullptr;
  m_Size = m_Capacity = 0;
  m_Free = nullptr;
}

bool FloatBuffer::Reserve(size_t count) {
  if (count <= m_Capacity) return true;
  if (count > std::numeric_limits<unsigned>::max() / sizeof(float)) return false;
  const auto bytes = static_cast<unsigned>(count * sizeof(float));
  MemoryCallbacks* callbacks = g_Callbacks.load();
  void* fresh = nullptr;
  MemoryFreeCallback freeWith = nullptr;
  if (callbacks != nullptr) {
    fresh = callbacks->alloc(bytes, m_Type);
    freeWith = callbacks->free;
  } else {
    fresh = std::malloc(bytes);
  }
  if (fresh == nullptr) return false;
  if (m_Size > 0) std::memcpy(fresh, m_Data, m_Size * sizeof(float));
  const size_t size = m_Size;
  Free();
  m_Data = static_cast<float*>(fresh);
  m_Size = size;
  m_Capacity = count;
  m_Free = freeWith;
  return true;
}

bool FloatBuffer::Resize(size_t count) {
  // Growing in steps keeps a decoder that appends block by block linear.
  if (count > m_Capacity && !Reserve(std::max(count, m_Capacity * 2)) && !Reserve(count)) return false;
  if (count > m_Size) std::memset(m_Data + m_Size, 0, (count - m_Size) * sizeof(float));
  m_Size = count;
  return true;
}

bool FloatBuffer::Append(const float* values, size_t count) {
  if (count == 0) return true;
  if (m_Size + count > m_Capacity) {
    size_t grown = m_Capacity < 1024 ? 1024 : m_Capacity * 2;
    if (grown < m_Size + count) grown = m_Size + count;
    if (!Reserve(grown) && !Reserve(m_Size + count)) return false;
  }
  std::memcpy(m_Data + m_Size, values, count * sizeof(float));
  m_Size += count;
  return true;
}

}  // namespace detail
}  // namespace audiokit
