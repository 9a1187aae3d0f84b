// Buffers of the audio kit, allocated through the memory callbacks the host
// installed (or the C heap when none are), each remembering how it must be
// freed so that a later Memory_Initialize cannot mismatch them.
#pragma once

#include "Platform/AudioKit/AudioKit.h"

#include <cstddef>

namespace audiokit::detail {

class FloatBuffer {
 public:
  explicit FloatBuffer(unsigned memoryType = MEMORY_SAMPLEDATA) : m_Type(memoryType) {}
  FloatBuffer(const FloatBuffer&) = delete;
  FloatBuffer& operator=(const FloatBuffer&) = delete;
  FloatBuffer(FloatBuffer&& other) noexcept;
  FloatBuffer& operator=(FloatBuffer&& other) noexcept;
  ~FloatBuffer();

  // False when the allocator refuses or the size leaves the 32-bit range the
  // callbacks take; the buffer is then unchanged.
  bool Reserve(size_t count);
  bool Resize(size_t count);
  bool Append(const float* values, size_t count);
  void Clear() { m_Size = 0; }
  void Free();

  float* Data() { return m_Data; }
  const float* Data() const { return m_Data; }
  size_t Size() const { return m_Size; }
  float& operator[](size_t i) { return m_Data[i]; }
  float operator[](size_t i) const { return m_Data[i]; }

 private:
  float* m_Data = nullptr;
  size_t m_Size = 0;
  size_t m_Capacity = 0;
  unsigned m_Type;
  MemoryFreeCallback m_Free = nullptr;  // null: the C heap
};

}  // namespace audiokit::detail
