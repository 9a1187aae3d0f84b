#include "Runtime/core/utility/LabelledString.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// Bound that keeps capacity + 1 and doubled capacities far from overflow.
constexpr size_t kMaxLabelledStringLength = size_t(1) << 62;

// Copies of self-referencing text up to this size stay on the stack.
constexpr size_t kStackCopyLimit = 1999;

bool IsWithin(const char* text, const char* begin, size_t length)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    return address >= start && address <= start + length;
}

bool CheckLength(size_t length)
{
    if (length <= kMaxLabelledStringLength)
        return true;
    ErrorString(Format("LabelledString: length %zu is too large", length));
    return false;
}
}

LabelledString::LabelledString(const char* text, MemoryLabel label) : LabelledString(label)
{
    assign(text);
}

LabelledString::LabelledString(const char* text, size_t length, MemoryLabel label) : LabelledString(label)
{
    assign(text, length);
}

LabelledString::LabelledString(const LabelledString& other) : LabelledString(other.m_Label)
{
    assign(other);
}

LabelledString::LabelledString(LabelledString&& other) noexcept
    : m_Heap(other.m_Heap), m_Storage(other.m_Storage), m_Size(other.m_Size), m_Label(other.m_Label)
{
    other.m_Heap = nullptr;
    other.m_Storage.text[0] = 0;
    other.m_Size = 0;
}

LabelledString::~LabelledString()
{
    FreeOwnedBlock();
}

LabelledString& LabelledString::operator=(LabelledString&& other) noexcept
{
    if (this == &other)
        return *this;
    // An owned block must stay under the label it was allocated with.
    if (other.m_Heap != nullptr && !other.is_reference() && other.m_Label != m_Label)
        return assign(other);
    FreeOwnedBlock();
    m_Heap = other.m_Heap;
    m_Storage = other.m_Storage;
    m_Size = other.m_Size;
    other.m_Heap = nullptr;
    other.m_Storage.text[0] = 0;
    other.m_Size = 0;
    return *this;
}

size_t LabelledString::capacity() const
{
    if (m_Heap == nullptr)
        return kInlineCapacity;
    return m_Storage.capacity == 0 ? size_t(m_Size) : size_t(m_Storage.capacity);
}

void LabelledString::FreeOwnedBlock()
{
    if (m_Heap != nullptr && m_Storage.capacity != 0)
        FreeMemory(m_Heap, m_Label);
    m_Heap = nullptr;
    m_Storage.text[0] = 0;
    m_Size = 0;
}

bool LabelledString::SetStorageExact(size_t length)
{
    // Called with empty inline storage.
    if (length <= kInlineCapacity)
        return true;
    if (!CheckLength(length))
        return false;
    char* block = static_cast<char*>(AllocateMemory(length + 1, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return false;
    m_Heap = block;
    m_Storage.capacity = length;
    return true;
}

LabelledString& LabelledString::assign(const char* text)
{
    return assign(text, text != nullptr ? strlen(text) : 0);
}

LabelledString& LabelledString::assign(const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;

    if (text != nullptr && !is_reference() && IsWithin(text, c_str(), m_Size))
    {
        // A piece of our own text: move it to the front. Never read past our own text.
        char* data = WritableData();
        const size_t offset = size_t(text - data);
        const size_t count = length < m_Size - offset ? length : size_t(m_Size) - offset;
        memmove(data, text, count);
        m_Size = count;
        data[count] = 0;
        return *this;
    }

    if (!is_reference() && length <= capacity())
    {
        char* data = WritableData();
        if (length > 0)
            memmove(data, text, length);
        m_Size = length;
        data[length] = 0;
        return *this;
    }

    // Dropping a reference frees nothing, so text stays readable even when it pointed into it.
    FreeOwnedBlock();
    if (!SetStorageExact(length))
        return *this;
    char* data = WritableData();
    memcpy(data, text, length);
    m_Size = length;
    data[length] = 0;
    return *this;
}

LabelledString& LabelledString::assign(const LabelledString& other)
{
    if (&other == this)
        return *this;
    if (other.is_reference())
    {
        FreeOwnedBlock();
        m_Heap = other.m_Heap;
        m_Storage.capacity = 0;
        m_Size = other.m_Size;
        return *this;
    }
    return assign(other.c_str(), other.size());
}

LabelledString& LabelledString::assign_external(const char* text, size_t length)
{
    FreeOwnedBlock();
    if (text == nullptr)
        return *this;
    m_Heap = const_cast<char*>(text);
    m_Storage.capacity = 0;
    m_Size = length;
    return *this;
}

bool LabelledString::Reallocate(size_t newCapacity)
{
    if (!CheckLength(newCapacity))
        return false;

    if (m_Heap == nullptr)
    {
        if (newCapacity <= kInlineCapacity)
            return true;
        char* block = static_cast<char*>(AllocateMemory(newCapacity + 1, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (block == nullptr)
            return false;
        memcpy(block, m_Storage.text, m_Size + 1);
        m_Heap = block;
        m_Storage.capacity = newCapacity;
        return true;
    }

    if (m_Storage.capacity != 0)
    {
        if (newCapacity > kInlineCapacity)
        {
            if (newCapacity < m_Size)
                newCapacity = m_Size;
            char* block = static_cast<char*>(ReallocateMemory(m_Heap, newCapacity + 1, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (block == nullptr)
                return false;
            m_Heap = block;
            m_Storage.capacity = newCapacity;
            return true;
        }
        char* block = m_Heap;
        const size_t size = m_Size < newCapacity ? size_t(m_Size) : newCapacity;
        memcpy(m_Storage.text, block, size);
        m_Storage.text[size] = 0;
        m_Size = size;
        m_Heap = nullptr;
        FreeMemory(block, m_Label);
        return true;
    }

    // A reference: copy its text into storage of our own; the referenced text is left alone.
    const char* text = m_Heap;
    const size_t size = m_Size;
    if (newCapacity < size)
        newCapacity = size;
    if (newCapacity <= kInlineCapacity)
    {
        m_Heap = nullptr;
        memcpy(m_Storage.text, text, size);
        m_Storage.text[size] = 0;
        return true;
    }
    char* block = static_cast<char*>(AllocateMemory(newCapacity + 1, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return false;
    memcpy(block, text, size);
    block[size] = 0;
    m_Heap = block;
    m_Storage.capacity = newCapacity;
    return true;
}

bool LabelledString::MakeOwned()
{
    if (!is_reference())
        return true;
    if (Reallocate(m_Size))
        return true;
    // Never hand out the referenced text for writing.
    FreeOwnedBlock();
    return false;
}

char* LabelledString::begin()
{
    MakeOwned();
    return WritableData();
}

void LabelledString::reserve(size_t count)
{
    if (count >= capacity())
        Reallocate(count);
}

void LabelledString::resize(size_t count, char fill)
{
    if (!MakeOwned())
        return;
    if (count > capacity() && !Reallocate(count))
        return;
    char* data = WritableData();
    if (count > m_Size)
        memset(data + m_Size, fill, count - m_Size);
    m_Size = count;
    data[count] = 0;
}

LabelledString& LabelledString::append(const char* text)
{
    return append(text, text != nullptr ? strlen(text) : 0);
}

LabelledString& LabelledString::replace(size_t position, size_t count, const char* text, size_t length)
{
    if (!MakeOwned())
        return *this;
    if (text == nullptr)
        length = 0;
    if (position > m_Size)
        position = m_Size;
    if (count > m_Size - position)
        count = m_Size - position;

    char* data = WritableData();
    char stackCopy[kStackCopyLimit];
    char* tempBlock = nullptr;
    const char* source = text;
    if (length > 0 && IsWithin(text, data, m_Size))
    {
        // Our own text moves while we edit: work from a copy, and never read past its end.
        const size_t available = size_t(data + m_Size - text);
        if (length > available)
            length = available;
        if (length <= kStackCopyLimit)
        {
            memcpy(stackCopy, text, length);
            source = stackCopy;
        }
        else
        {
            tempBlock = static_cast<char*>(AllocateMemory(length, kDefaultMemoryAlignment, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
            if (tempBlock == nullptr)
                return *this;
            memcpy(tempBlock, text, length);
            source = tempBlock;
        }
    }

    if (!CheckLength(length) || !CheckLength(m_Size - count + length))
    {
        if (tempBlock != nullptr)
            FreeMemory(tempBlock, kMemTempAlloc);
        return *this;
    }

    const size_t tail = m_Size - position - count;
    if (length < count)
        memmove(data + position + length, data + position + count, tail);

    const size_t newSize = m_Size - count + length;
    const size_t oldCapacity = capacity();
    if (newSize > oldCapacity)
    {
        const size_t grown = newSize < 2 * oldCapacity ? 2 * oldCapacity : newSize;
        if (!Reallocate(grown))
        {
            if (tempBlock != nullptr)
                FreeMemory(tempBlock, kMemTempAlloc);
            return *this;
        }
        data = WritableData();
    }
    if (length > count)
        memmove(data + position + length, data + position + count, tail);
    if (length > 0)
        memcpy(data + position, source, length);
    m_Size = newSize;
    data[newSize] = 0;

    if (tempBlock != nullptr)
        FreeMemory(tempBlock, kMemTempAlloc);
    return *this;
}

void LabelledString::clear()
{
    FreeOwnedBlock();
}

bool LabelledString::operator==(const LabelledString& other) const
{
    return m_Size == other.m_Size && memcmp(c_str(), other.c_str(), m_Size) == 0;
}

bool LabelledString::operator==(const char* text) const
{
    if (text == nullptr)
        return m_Size == 0;
    const size_t length = strlen(text);
    return m_Size == length && memcmp(c_str(), text, length) == 0;
}

bool LabelledString::operator<(const LabelledString& other) const
{
    const size_t common = m_Size < other.m_Size ? size_t(m_Size) : size_t(other.m_Size);
    // memcmp compares as unsigned char, so 0xE9 sorts after 'z'.
    const int order = memcmp(c_str(), other.c_str(), common);
    if (order != 0)
        return order < 0;
    return m_Size < other.m_Size;
}

LabelledString operator+(const char* left, const LabelledString& right)
{
    const size_t leftLength = left != nullptr ? strlen(left) : 0;
    LabelledString result(kMemTempAlloc);
    result.reserve(leftLength + right.size());
    result.append(left, leftLength);
    result.append(right);
    return result;
}

LabelledString operator+(const LabelledString& left, const char* right)
{
    const size_t rightLength = right != nullptr ? strlen(right) : 0;
    LabelledString result(kMemTempAlloc);
    result.reserve(left.size() + rightLength);
    result.append(left);
    result.append(right, rightLength);
    return result;
}

LabelledString FormatToLabelledString(const char* format, ...)
{
    char buffer[10240];
    va_list arguments;
    va_start(arguments, format);
    const int written = vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (written < 0)
        buffer[0] = 0;
    return LabelledString(buffer, kMemTempAlloc);
}
