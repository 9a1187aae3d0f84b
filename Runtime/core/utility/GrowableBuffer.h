#pragma once
// A growable byte store aligned to 64 under its own label; the byte store of
// recorded rendering command buffers.

#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class GrowableBuffer
{
public:
    static constexpr size_t kAlignment = 64;

    explicit GrowableBuffer(MemoryLabel label) noexcept : m_Label(label), m_Data(nullptr), m_Capacity(0), m_Size(0), m_UserWord(0) {}
    // The copy gets the source's capacity and used bytes.
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer& other);
    ~GrowableBuffer();

    // False (with an error logged) when the storage cannot grow; nothing changes then.
    bool Reserve(size_t capacity);
    bool Append(const void* bytes, size_t count);
    // Space for count more bytes at the end, or null.
    void* Grow(size_t count);
    void Clear() { m_Size = 0; }
    void ClearAndFree();

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    MemoryLabel GetLabel() const { return m_Label; }
    uint64_t GetUserWord() const { return m_UserWord; }
    void SetUserWord(uint64_t word) { m_UserWord = word; }

private:
    MemoryLabel m_Label;
    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Size;
    uint64_t m_UserWord;
};
