/*
 * Converts between UTF-8 and 16-bit units, checking every complete UTF-8 sequence before it is
 * decoded. The UTF-8 reader works in stages: the lead byte gives the length, the length is checked
 * against the input, the bytes are validated, and only then are the bits combined. The opposite
 * direction accepts any unit values and is bounded by the output capacity instead. Neither
 * function appends a terminator, and both report counts through a reference that is reset first.
 */
#include "Runtime/core/utility/UnicodeConversion.h"

namespace
{
// Number of bytes of the sequence the lead byte starts; 0 for a byte that
// can never lead (continuation bytes, overlong 0xC0/0xC1, above 0xF4).
int SequenceLength(uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The caller has already made sure that all length bytes lie inside the input. A length of 1
// passes without further checks.
bool IsValidSequence(const uint8_t* s, int length)
{
    for (int i = 1; i < length; ++i)
    {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    }
    if (length >= 2)
    {
        // Overlong forms, surrogate encodings and code points past U+10FFFF.
        switch (s[0])
        {
            // The second byte alone settles these cases: E0 9F would encode a value below 0x800,
            // ED A0 starts the surrogates, F0 8F stays below 0x10000 and F4 90 is past U+10FFFF.
            case 0xE0: return s[1] >= 0xA0;
            case 0xED: return s[1] < 0xA0;
            case 0xF0: return s[1] >= 0x90;
            case 0xF4: return s[1] < 0x90;
            default: break;
        }
    }
    return true;
}
}

bool ConvertUTF8toUTF16(const char* bytes, size_t length, uint16_t* output, size_t& outCount)
{
    outCount = 0;
    if (length == 0)
        return true;
    if (bytes == nullptr || output == nullptr)
        return false;

    const uint8_t* s = reinterpret_cast<const uint8_t*>(bytes);
    size_t position = 0;
    size_t written = 0;
    while (position < length)
    {
        const int sequence = SequenceLength(s[position]);
        if (sequence == 0)
        {
            // Units already stored in output stay there, but a count of 0 tells the caller to
            // ignore them.
            outCount = 0;
            return false;
        }
        // Tested before validation, which would otherwise read past the input. The cut-off bytes
        // are not examined and the result is still true.
        if (position + static_cast<size_t>(sequence) > length)
            break;
        if (!IsValidSequence(s + position, sequence))
        {
            outCount = 0;
            return false;
        }

        uint32_t codePoint = 0;
        switch (sequence)
        {
            case 1: codePoint = s[position]; break;
            case 2: codePoint = ((s[position] & 0x1Fu) << 6) | (s[position + 1] & 0x3Fu); break;
            case 3: codePoint = ((s[position] & 0x0Fu) << 12) | ((s[position + 1] & 0x3Fu) << 6) | (s[position + 2] & 0x3Fu); break;
            default:
                codePoint = ((s[position] & 0x07u) << 18) | ((s[position + 1] & 0x3Fu) << 12) | ((s[position + 2] & 0x3Fu) << 6) | (s[position + 3] & 0x3Fu);
                break;
        }
        // A four-byte sequence shrinks to a single U+FFFD, which keeps the output at one unit per
        // sequence.
        if (codePoint >= 0x10000 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            codePoint = 0xFFFD;
        output[written++] = static_cast<uint16_t>(codePoint);
        position += static_cast<size_t>(sequence);
    }
    outCount = written;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t count, char* output, size_t outputCapacity, size_t& outLength)
{
    outLength = 0;
    if (count == 0)
        return true;
    if (units == nullptr || output == nullptr)
        return false;

    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t codePoint = units[i];
        // The test of i + 1 keeps a high surrogate in last place from reading past the input. Left
        // unpaired, D83D is encoded as ED A0 BD, which ConvertUTF8toUTF16 refuses.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the low unit is then skipped.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }

        uint8_t encoded[4];
        size_t size;
        if (codePoint < 0x80)
        {
            encoded[0] = static_cast<uint8_t>(codePoint);
            size = 1;
        }
        else if (codePoint < 0x800)
        {
            encoded[0] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
            encoded[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
            size = 2;
        }
        else if (codePoint < 0x10000)
        {
            encoded[0] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
            encoded[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
            encoded[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
            size = 3;
        }
        else
        {
            encoded[0] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
            encoded[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
            encoded[2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
            encoded[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
            size = 4;
        }
        // Sizes are checked per code point, so no partial sequence is written: two three-byte
        // characters with a capacity of 4 yield 3 bytes. The result is still true, so truncation
        // is not signalled.
        if (written + size > outputCapacity)
            break;
        for (size_t b = 0; b < size; ++b)
            output[written++] = static_cast<char>(encoded[b]);
    }
    outLength = written;
    return true;
}
