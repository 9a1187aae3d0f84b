// Buffers of the audio kit, allocated through the memory callbacks the host
// installed (or the C heap when none are), each remembering how it must be
// freed so that a later Memory_Initialize cannot mismatch them.
#pragma once

#include "Platform/AudioKit/AudioKit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace audiokit::detail {

// Null when refused; *freeWith is what frees the block (null: the C heap).
void* KitAllocate(size_t bytes, unsigned type, MemoryFreeCallback* freeWith);
void KitRelease(void* block, unsigned type, MemoryFreeCallback freeWith);

template <typename T>
class KitBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit KitBuffer(unsigned memoryType = MEMORY_SAMPLEDATA) : m_Type(memoryType) {}
  KitBuffer(const KitBuffer&) = delete;
  KitBuffer& operator=(const KitBuffer&) = delete;
  KitBuffer(KitBuffer&& other) noexcept { *this = std::move(other); }
  KitBuffer& operator=(KitBuffer&& other) noexcept {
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
  ~KitBuffer() { Free(); }

  // False when the allocator refuses or the size leaves the 32-bit range the
  // callbacks take; the buffer is then unchanged.
  bool Reserve(size_t count) {
    if (count <= m_Capacity) return true;
    if (count > std::numeric_limits<unsigned>::max() / sizeof(T)) return false;
    MemoryFreeCallback freeWith = nullptr;
    void* fresh = KitAllocate(count * sizeof(T), m_Type, &freeWith);
    if (fresh == nullptr) return false;
    if (m_Size > 0) std::memcpy(fresh, m_Data, m_Size * sizeof(T));
    const size_t size = m_Size;
    Free();
    m_Data = static_cast<T*>(fresh);
    m_Size = size;
    m_Capacity = count;
    m_Free = freeWith;
    return true;
  }
  bool Resize(size_t count) {
    // Growing in steps keeps a decoder that appends block by block linear.
    if (count > m_Capacity && !Reserve(std::max(count, m_Capacity * 2)) && !Reserve(count)) return false;
    if (count > m_Size) std::memset(static_cast<void*>(m_Data + m_Size), 0, (count - m_Size) * sizeof(T));
    m_Size = count;
    return true;
  }
  void Clear() { m_Size = 0; }
  void Free() {
    if (m_Data != nullptr) KitRelease(m_Data, m_Type, m_Free);
    m_Data = nullptr;
    m_Size = m_Capacity = 0;
    m_Free = nullptr;
  }

  T* Data() { return m_Data; }
  const T* Data() const { return m_Data; }
  size_t Size() const { return m_Size; }
  T& operator[](size_t i) { return m_Data[i]; }
  T operator[](size_t i) const { return m_Data[i]; }

 private:
  T* m_Data = nullptr;
  size_t m_Size = 0;
  size_t m_Capacity = 0;
  unsigned m_Type;
  MemoryFreeCallback m_Free = nullptr;
};

using FloatBuffer = KitBuffer<float>;
using ByteBuffer = KitBuffer<uint8_t>;

}  // namespace audiokit::detail
