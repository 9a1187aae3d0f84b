#pragma once
// LabelledString: a string that carries its own MemoryLabel; every heap block
// it uses is allocated and freed under that label. Up to 15 characters live
// inline; longer texts on the heap; or the string refers to constant text it
// does not own (capacity 0) and copies it only when written.

#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class LabelledString
{
public:
    static constexpr size_t kInlineCapacity = 15;

    LabelledString() noexcept : LabelledString(kMemString) {}
    explicit LabelledString(MemoryLabel label) noexcept : m_Heap(nullptr), m_Size(0), m_Label(label) { m_Storage.text[0] = 0; }
    LabelledString(const char* text, MemoryLabel label = kMemString);
    LabelledString(const char* text, size_t length, MemoryLabel label);
    LabelledString(const LabelledString& other);
    LabelledString(LabelledString&& other) noexcept;
    ~LabelledString();

    LabelledString& operator=(const LabelledString& other) { return assign(other); }
    LabelledString& operator=(LabelledString&& other) noexcept;
    LabelledString& operator=(const char* text) { return assign(text); }

    LabelledString& assign(const char* text, size_t length);
    LabelledString& assign(const char* text);
    LabelledString& assign(const LabelledString& other);
    // Refers to text without copying it; text[length] must be a zero byte and
    // the text must outlive the reference.
    LabelledString& assign_external(const char* text, size_t length);

    const char* c_str() const { return m_Heap != nullptr ? m_Heap : m_Storage.text; }
    const char* data() const { return c_str(); }
    size_t size() const { return size_t(m_Size); }
    size_t length() const { return size_t(m_Size); }
    bool empty() const { return m_Size == 0; }
    MemoryLabel label() const { return m_Label; }
    // 15 inline, the block's capacity when owned; a reference counts its size.
    size_t capacity() const;
    bool is_reference() const { return m_Heap != nullptr && m_Storage.capacity == 0; }
    bool is_inline() const { return m_Heap == nullptr; }

    // Writable access: a reference is turned into owned storage first.
    char* begin();
    char* end() { return begin() + m_Size; }
    const char* begin() const { return c_str(); }
    const char* end() const { return c_str() + m_Size; }
    char& operator[](size_t index) { return begin()[index]; }
    char operator[](size_t index) const { return c_str()[index]; }

    void reserve(size_t count);
    void resize(size_t count, char fill = 0);
    LabelledString& replace(size_t position, size_t count, const char* text, size_t length);
    LabelledString& append(const char* text, size_t length) { return replace(m_Size, 0, text, length); }
    LabelledString& append(const char* text);
    LabelledString& append(const LabelledString& other) { return append(other.c_str(), other.size()); }
    LabelledString& operator+=(const char* text) { return append(text); }
    LabelledString& operator+=(const LabelledString& other) { return append(other); }
    LabelledString& operator+=(char character) { return append(&character, 1); }

    // Frees an owned block and leaves an empty inline string.
    void clear();

    bool operator==(const LabelledString& other) const;
    bool operator!=(const LabelledString& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    // Unsigned byte order, shorter first on a common prefix.
    bool operator<(const LabelledString& other) const;

private:
    bool MakeOwned();
    bool Reallocate(size_t capacity);
    char* WritableData() { return m_Heap != nullptr ? m_Heap : m_Storage.text; }
    void FreeOwnedBlock();
    bool SetStorageExact(size_t length);

    char* m_Heap;
    union Storage
    {
        char text[kInlineCapacity + 1];
        uint64_t capacity;
    } m_Storage;
    uint64_t m_Size;
    MemoryLabel m_Label;
};

// Both results carry label TempAlloc, whatever the operands' labels.
LabelledString operator+(const char* left, const LabelledString& right);
LabelledString operator+(const LabelledString& left, const char* right);

// printf-style formatting into a 10240-byte buffer, returned under label
// TempAlloc; text longer than 10239 characters is cut.
LabelledString FormatToLabelledString(const char* format, ...) __attribute__((format(printf, 1, 2)));
