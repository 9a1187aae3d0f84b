/*
 * Converts text between UTF-8 and UTF-16 and builds managed strings from either. DecodeUtf8 is the
 * one UTF-8 reader: FromUtf8 runs it twice, and Utf8ToUtf16 runs it once into a std::u16string.
 * New and FromUtf8 check the length first and then get their object from Allocate, which sizes the
 * block with room for the closing zero. Utf16ToUtf8 goes the other way and serves both ToUtf8
 * forms.
 */
#include "Platform/Trevix/String.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
class StringLayout
{
public:
    // The header, then the 4-byte length, then the units.
    static constexpr size_t kCharsOffset = kHeaderSize + sizeof(int32_t);
};

namespace
{
// Hands each UTF-16 unit of the text to emit; malformed sequences become
// U+FFFD.
template<class Emit>
void DecodeUtf8(std::string_view text, Emit emit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char lead = p[i];
        if (lead < 0x80)
        {
            emit(char16_t(lead));
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // The lead byte gives the number of continuation bytes and the first payload bits; minimum
        // is the smallest code point that needs this length. E2 82 AC starts with code 2, becomes
        // 0x82 and ends as 0x20AC.
        if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; minimum = 0x10000; }
        else
        {
            // A stray continuation byte, or a lead of 0xF8 and up, costs one byte, so decoding
            // resumes at the very next one.
            emit(u'\uFFFD');
            ++i;
            continue;
        }
        size_t j = 1;
        bool valid = true;
        for (; j <= size_t(extra); ++j)
        {
            // On a break, j counts the bytes accepted so far, lead included. For E2 82 41 it stops
            // at 2, so the 41 is decoded afterwards as a letter of its own.
            if (i + j >= n || (p[i + j] & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            code = (code << 6) | (p[i + j] & 0x3F);
        }
        if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            // Skip the lead and the continuation bytes that were consumed.
            emit(u'\uFFFD');
            // A complete but disallowed sequence is skipped whole: the overlong C0 80 yields 0,
            // which is below 0x80, and gives one U+FFFD for its two bytes.
            i += valid ? size_t(extra) + 1 : j;
            continue;
        }
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600 here, which splits into the units D83D and DE00.
            code -= 0x10000;
            emit(char16_t(0xD800 + (code >> 10)));
            emit(char16_t(0xDC00 + (code & 0x3FF)));
        }
        else
            emit(char16_t(code));
        i += size_t(extra) + 1;
    }
}
} // namespace

String* String::Allocate(int32_t length)
{
    if (length < 0)
    {
        TRX_LOG_ERROR("A managed string can't have a negative length.");
        return nullptr;
    }
    // The extra unit is the terminator. Neither New nor FromUtf8 writes it, so it has to be zero
    // already.
    const size_t size = StringLayout::kCharsOffset + (size_t(length) + 1) * sizeof(char16_t);
    static const Class* const klass = ClassOf<String>();
    // The constructor writes a whole String, so a very short text still gets sizeof(String) bytes.
    Object* object = AllocateInstance(klass, size < sizeof(String) ? sizeof(String) : size, [](void* memory) -> Object* { return new (memory) String(); });
    if (object == nullptr)
        return nullptr;
    String* text = static_cast<String*>(object);
    text->m_Length = length;
    return text;
}

String* String::New(std::u16string_view text)
{
    // Keeps the cast to int32_t below in range; the limit is 1073741823 units.
    if (text.size() > size_t(std::numeric_limits<int32_t>::max() / 2))
        RaiseOutOfMemoryException();
    String* result = Allocate(int32_t(text.size()));
    if (result != nullptr && !text.empty())
        std::memcpy(result->m_Chars, text.data(), text.size() * sizeof(char16_t));
    return result;
}

String* String::FromUtf8(std::string_view text)
{
    // Decoded twice, counting and then writing, into the string itself:
    // scripts make strings every frame, and a UTF-16 copy first would be
    // a second allocation.
    size_t length = 0;
    DecodeUtf8(text, [&length](char16_t) { ++length; });
    if (length > size_t(std::numeric_limits<int32_t>::max() / 2))
        RaiseOutOfMemoryException();
    String* result = Allocate(int32_t(length));
    if (result == nullptr)
        return nullptr;
    char16_t* out = result->m_Chars;
    // This pass emits exactly as many units as the counting pass did, which is what keeps out
    // inside the block.
    DecodeUtf8(text, [&out](char16_t unit) { *out++ = unit; });
    return result;
}

String* String::FromUtf8(const char* text)
{
    return text == nullptr ? nullptr : FromUtf8(std::string_view(text));
}

String* String::Empty()
{
    return Allocate(0);
}

String* MakeLiteral(const char* utf8)
{
    String* text = String::FromUtf8(utf8);
    // The handle isn't kept, so nothing here can release it and let the literal be collected.
    NewStrongHandle(text);
    return text;
}

char16_t String::At(int32_t index) const
{
    if (index < 0 || index >= m_Length)
        RaiseIndexOutOfRangeException();
    return Chars()[index];
}

std::string String::ToUtf8() const
{
    return Utf16ToUtf8(View());
}

bool String::Equals(const String* other) const
{
    return other != nullptr && View() == other->View();
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result: no sequence gives more units than it has bytes, and even a
    // four-byte one gives two.
    out.reserve(text.size());
    DecodeUtf8(text, [&out](char16_t unit) { out.push_back(unit); });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t code = text[i];
        // A high surrogate counts as half of a pair when a low one follows; otherwise it falls to
        // the next branch and the following unit is judged by itself. D83D DE00 gives 0x1F600,
        // written as F0 9F 98 80.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (code < 0x80)
            out.push_back(char(code));
        else if (code < 0x800)
        {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::string ToUtf8(const String* text)
{
    return text == nullptr ? std::string() : text->ToUtf8();
}
} // namespace trx
