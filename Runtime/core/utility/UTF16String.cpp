/*
 * Decodes UTF-8 into 16-bit units and manages the buffer of a string that either owns its
 * characters or borrows them. The constructors first delegate to the empty string and then fill
 * it, so a failed allocation leaves a valid empty string. Both filling paths set m_OwnsData while
 * AssignExternal leaves it false, and FreeOwned goes by that flag when it decides whether to free
 * the buffer. No terminator is stored, so readers must go by the length.
 */
#include "Runtime/core/utility/UTF16String.h"

#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"

namespace
{
constexpr UTF16Char kReplacementCharacter = 0xFFFD;

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}

// Each pass consumes at least one byte. Sequences of up to three bytes write one unit and
// four-byte ones write two, so the units never outnumber the input bytes. outLength may be null.
void ConvertUTF8ToUTF16(const char* text, int byteLength, UTF16Char* out, int* outLength)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    int written = 0;
    while (i < byteLength)
    {
        const unsigned char lead = in[i];
        uint32_t codePoint;
        int extra;
        // Smallest code point that needs this many bytes: C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        uint32_t minimum;
        if (lead < 0x80)
        {
            out[written++] = lead;
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
        {
            codePoint = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            codePoint = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            codePoint = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        }
        else
        {
            out[written++] = kReplacementCharacter;
            ++i;
            continue;
        }

        // Counts the bytes accepted so far, lead included. In E2 82 41 it stops at 2, so one
        // U+FFFD is written and 41 is decoded afresh as 'A'.
        int taken = 1;
        bool valid = true;
        for (; taken <= extra; ++taken)
        {
            if (i + taken >= byteLength || !IsContinuation(in[i + taken]))
            {
                valid = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            codePoint = (codePoint << 6) | (in[i + taken] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        if (!valid || codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            out[written++] = kReplacementCharacter;
            // Resynchronise after the bytes that looked like this sequence.
            i += valid ? extra + 1 : taken;
            continue;
        }
        i += extra + 1;
        if (codePoint >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            codePoint -= 0x10000;
            out[written++] = static_cast<UTF16Char>(0xD800 + (codePoint >> 10));
            out[written++] = static_cast<UTF16Char>(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            out[written++] = static_cast<UTF16Char>(codePoint);
        }
    }
    if (outLength != nullptr)
        *outLength = written;
}

UTF16String::UTF16String(const char* utf8Text, MemoryLabel label) : UTF16String(label)
{
    const size_t byteLength = utf8Text != nullptr ? strlen(utf8Text) : 0;
    // The limit keeps both the int length and the doubled byte count within 31 bits; longer text
    // gives an empty string.
    if (byteLength == 0 || byteLength > 0x3FFFFFFF)
        return;
    m_Text = static_cast<UTF16Char*>(AllocateMemory(2 * byteLength, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Text == nullptr)
        return;
    m_OwnsData = true;
    int length = 0;
    ConvertUTF8ToUTF16(utf8Text, static_cast<int>(byteLength), m_Text, &length);
    m_Length = length;
}

UTF16String::UTF16String(const UTF16Char* characters, int length, MemoryLabel label) : UTF16String(label)
{
    CopyFrom(characters, length);
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other.m_Label)
{
    CopyFrom(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        // CopyFrom overwrites m_Text without freeing it, so the old buffer has to go first. The
        // label stays this string's own, and borrowed characters become an owned copy.
        FreeOwned();
        CopyFrom(other.m_Text, other.m_Length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

void UTF16String::CopyFrom(const UTF16Char* characters, int length)
{
    if (characters == nullptr || length <= 0)
        return;
    m_Text = static_cast<UTF16Char*>(AllocateMemory(2 * size_t(length), kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Text == nullptr)
        return;
    memcpy(m_Text, characters, 2 * size_t(length));
    m_Length = length;
    m_OwnsData = true;
}

void UTF16String::AssignExternal(const UTF16Char* characters, int length)
{
    FreeOwned();
    if (characters == nullptr || length <= 0)
        return;
    // The cast only fits the member's type; the characters must outlive this reference to them.
    m_Text = const_cast<UTF16Char*>(characters);
    m_Length = length;
}

void UTF16String::FreeOwned()
{
    if (m_OwnsData && m_Text != nullptr)
        FreeMemory(m_Text, m_Label);
    m_Text = nullptr;
    m_Length = 0;
    m_OwnsData = false;
}
