#include "Runtime/core/utility/GrowableBuffer.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Label(other.m_Label), m_Data(nullptr), m_Capacity(0), m_Size(0), m_UserWord(other.m_UserWord)
{
    if (other.m_Capacity != 0 && Reserve(other.m_Capacity))
    {
        memcpy(m_Data, other.m_Data, other.m_Size);
        m_Size = other.m_Size;
    }
}

GrowableBuffer& GrowableBuffer::operator=(const GrowableBuffer& other)
{
    if (this == &other)
        return *this;
    ClearAndFree();
    m_Label = other.m_Label;
    m_UserWord = other.m_UserWord;
    if (other.m_Capacity != 0 && Reserve(other.m_Capacity))
    {
        memcpy(m_Data, other.m_Data, other.m_Size);
        m_Size = other.m_Size;
    }
    return *this;
}

GrowableBuffer::~GrowableBuffer()
{
    ClearAndFree();
}

void GrowableBuffer::ClearAndFree()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, m_Label);
    m_Data = nullptr;
    m_Capacity = 0;
    m_Size = 0;
}

bool GrowableBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    void* block = m_Data == nullptr
        ? AllocateMemory(capacity, kAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
        : ReallocateMemory(m_Data, capacity, kAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
    {
        ErrorString(Format("GrowableBuffer: could not grow to %zu bytes", capacity));
        return false;
    }
    m_Data = static_cast<uint8_t*>(block);
    m_Capacity = capacity;
    return true;
}

void* GrowableBuffer::Grow(size_t count)
{
    if (count > SIZE_MAX / 4 - m_Size)
    {
        ErrorString(Format("GrowableBuffer: %zu more bytes exceed the addressable size", count));
        return nullptr;
    }
    const size_t needed = m_Size + count;
    if (needed > m_Capacity)
    {
        const size_t doubled = m_Capacity * 2;
        if (!Reserve(needed > doubled ? needed : doubled))
            return nullptr;
    }
    void* space = m_Data + m_Size;
    m_Size = needed;
    return space;
}

bool GrowableBuffer::Append(const void* bytes, size_t count)
{
    if (count == 0)
        return true;
    void* space = Grow(count);
    if (space == nullptr)
        return false;
    memcpy(space, bytes, count);
    return true;
}
