#pragma once
// System.String: an immutable UTF-16 string in collector memory, laid out as
// {header, int32 length, UTF-16 units, terminating 0}.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Trevix/Object.h"

namespace trx
{
class String final : public Object
{
public:
    int32_t Length() const { return m_Length; }
    const char16_t* Chars() const { return m_Chars; }
    char16_t* MutableChars() { return m_Chars; }
    std::u16string_view View() const { return std::u16string_view(m_Chars, size_t(m_Length)); }
    // Bounds-checked; raises IndexOutOfRangeException.
    char16_t At(int32_t index) const;

    // A new string of length units, zero-filled; the caller fills it before
    // anyone else sees it. Raises OutOfMemoryException; negative lengths give
    // null with an error.
    static String* Allocate(int32_t length);
    static String* New(std::u16string_view text);
    // Ill-formed UTF-8 sequences become U+FFFD.
    static String* FromUtf8(std::string_view text);
    static String* FromUtf8(const char* text);
    static String* Empty();

    std::string ToUtf8() const;

    bool Equals(const String* other) const;

private:
    friend class StringLayout;
    int32_t m_Length = 0;
    char16_t m_Chars[2] = {};
};

// Encoding helpers shared by the string code and the class library.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-8 text of a managed string; empty for null.
std::string ToUtf8(const String* text);

// A new string that stays alive for good (a strong handle holds it): the
// backing of TRX_LITERAL.
String* MakeLiteral(const char* utf8);
} // namespace trx

// The managed string of a literal text, made the first time this place runs
// and the same object every time after, so hot paths don't allocate:
//     return TRX_LITERAL("True");
#define TRX_LITERAL(text)                                                  \
    ([]() -> ::trx::String* {                                              \
        static ::trx::String* const trxLiteral = ::trx::MakeLiteral(text); \
        return trxLiteral;                                                 \
    }())
