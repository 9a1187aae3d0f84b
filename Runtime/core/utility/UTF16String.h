#pragma once
// UTF16String: 16-bit code units, either owned (allocated under the string's
// label) or referring to characters that belong to a managed string.

#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

typedef uint16_t UTF16Char;

// Converts byteLength bytes of UTF-8 into out, which holds at least byteLength
// units, and stores the number of units written. Malformed sequences become
// U+FFFD; nothing past byteLength is read.
void ConvertUTF8ToUTF16(const char* text, int byteLength, UTF16Char* out, int* outLength);

class UTF16String
{
public:
    explicit UTF16String(MemoryLabel label = kMemUTF16String) noexcept : m_Text(nullptr), m_Length(0), m_OwnsData(false), m_Label(label) {}
    UTF16String(const char* utf8Text, MemoryLabel label = kMemUTF16String);
    // Copies length units.
    UTF16String(const UTF16Char* characters, int length, MemoryLabel label = kMemUTF16String);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Refers to a managed string's characters without copying; null or empty gives length 0.
    void AssignExternal(const UTF16Char* characters, int length);

    const UTF16Char* GetText() const { return m_Text; }
    int GetLength() const { return m_Length; }
    bool OwnsData() const { return m_OwnsData; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    void CopyFrom(const UTF16Char* characters, int length);
    void FreeOwned();

    UTF16Char* m_Text;
    int32_t m_Length;
    bool m_OwnsData;
    MemoryLabel m_Label;
};
