#pragma once
// SharedConstString: immutable name text shared between copies. Names equal to
// a type-tree common string point into the common text and cost nothing;
// others are one counted heap copy {count, label, text} shared by all copies.
// Counts are atomic, so names may be shared across threads.

#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class SharedConstString
{
public:
    SharedConstString() noexcept { Init(); }
    SharedConstString(const SharedConstString& other) noexcept : m_Text(nullptr) { Copy(other); }
    ~SharedConstString() { Release(); }
    SharedConstString& operator=(const SharedConstString& other) noexcept
    {
        Copy(other);
        return *this;
    }

    // Points at the common empty string.
    void Init() noexcept;
    void Assign(const char* text, MemoryLabel label);
    void Copy(const SharedConstString& other) noexcept;
    // Drops this string's share; the last share frees the copy under its label.
    void Release() noexcept;

    const char* c_str() const { return m_Text != nullptr ? m_Text : ""; }
    bool IsCommon() const;
    // Shares held on a heap copy; 0 for common text.
    int32_t GetReferenceCount() const;

private:
    const char* m_Text;
};
