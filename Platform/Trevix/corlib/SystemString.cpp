/*
 * Builds string results from UTF-16 views: a helper checks or reads the argument, the work is done
 * code unit by code unit in native buffers, and the outcome is copied into a new managed String.
 * Composite formatting runs from the scanner in StringFormat into ObjectToDisplayString, which
 * picks enum names, number formatting or the object's own ToString. Comparisons and case mapping
 * are ordinal and use no culture. The registration at the end publishes these functions as members
 * of the managed class, so it must run before managed code looks them up by name.
 */
#include "Platform/Trevix/corlib/SystemString.h"

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Number.h"

namespace trx
{
namespace
{
// Reads null as empty text. Callers that must reject null wrap the argument in NotNull first.
std::u16string_view ViewOf(const String* text)
{
    return text == nullptr ? std::u16string_view() : text->View();
}

// Hands the pointer back so that the check can sit inside an expression, ahead of the first use of
// the string. Receivers are reported under the name "this".
String* NotNull(String* text, const char* parameter)
{
    if (text == nullptr)
        RaiseArgumentNullException(parameter);
    return text;
}

// A fixed set of code units, so the answer does not depend on a locale. The range from tab to
// carriage return also takes in line feed, vertical tab and form feed.
bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') ||
           c == u'\u2028' || c == u'\u2029' || c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

// An empty set means the same as null here, so a caller cannot ask for "trim nothing" by passing
// an empty array.
bool ShouldTrim(char16_t c, Array<char16_t>* trimChars)
{
    if (trimChars == nullptr || trimChars->Length() == 0)
        return IsWhiteSpace(c);
    for (char16_t t : *trimChars)
    {
        if (t == c)
            return true;
    }
    return false;
}

// Moves two indexes towards each other: for "  ab " from stops at 2 and to at 4, which leaves
// "ab". Both loops test the indexes against each other, so text made up of trimmed characters ends
// with from equal to to and yields an empty string.
String* TrimImpl(String* text, Array<char16_t>* trimChars, bool start, bool end)
{
    std::u16string_view view = ViewOf(NotNull(text, "this"));
    size_t from = 0;
    size_t to = view.size();
    while (start && from < to && ShouldTrim(view[from], trimChars))
        ++from;
    while (end && to > from && ShouldTrim(view[to - 1], trimChars))
        --to;
    // Nothing was cut, so the same object is returned and no allocation is made.
    if (from == 0 && to == view.size())
        return text;
    return String::New(view.substr(from, to - from));
}

// The parts are views into the string being split, so its characters must stay in place until the
// last part has been copied.
Array<String*>* ToArray(const std::vector<std::u16string_view>& parts)
{
    Array<String*>* result = Array<String*>::New(int64_t(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        result->Data()[i] = String::New(parts[i]);
    return result;
}

// Maps one code unit to one code unit, so the length of a text stays the same. 0xD7, the
// multiplication sign, lies among the Latin-1 capitals but has no case, and is left as it is.
char16_t LowerInvariant(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 32);
    // 0x3A2 is an unassigned gap between the Greek capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return char16_t(c + 32); // Greek
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 32); // Cyrillic
    // This Cyrillic block lies 80 below its small letters, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 80);
    if (c >= 0x100 && c <= 0x17F && (c % 2) == 0 && c != 0x130 && c != 0x138)
        return char16_t(c + 1); // Latin Extended-A pairs (approximate)
    return c;
}

// The reverse mapping. 0xF7, the division sign, is skipped for having no case; 0xDF and 0xFF lie
// outside the first range because their capitals are not 32 below them.
char16_t UpperInvariant(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    // Final sigma, 0x3C2, stays as it is: 32 below it is the gap at 0x3A2.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 80);
    if (c >= 0x101 && c <= 0x17F && (c % 2) == 1 && c != 0x131 && c != 0x149)
        return char16_t(c - 1);
    return c;
}

// Works on a private copy because the source string must not change. The result is built anew even
// when no character was mapped.
String* MapChars(String* text, char16_t (*map)(char16_t))
{
    std::u16string copy(ViewOf(NotNull(text, "this")));
    for (char16_t& c : copy)
        c = map(c);
    return String::New(copy);
}

// Marked as not returning, so the scanner in StringFormat can call it in the middle of a step
// without a return after it.
[[noreturn]] void BadFormat()
{
    RaiseException("System", "FormatException", "Input string was not in a correct format.");
}
} // namespace

String* StringConcat(String* first, String* second)
{
    std::u16string joined(ViewOf(first));
    joined.append(ViewOf(second));
    return String::New(joined);
}

// Gathers the parts in one native buffer, so a long list makes a single managed string instead of
// one for each pair. Null parts add nothing.
String* StringConcat(std::initializer_list<String*> parts)
{
    std::u16string joined;
    for (String* part : parts)
        joined.append(ViewOf(part));
    return String::New(joined);
}

String* StringSubstring(String* text, int32_t start, int32_t length)
{
    NotNull(text, "this");
    // The last test subtracts instead of adding start and length, which could overflow. With 5
    // characters, start 3 and length INT32_MAX it compares against 2 and raises. The start test
    // comes first, so the difference is not negative. A start equal to the length is valid with
    // length 0.
    if (start < 0 || length < 0 || start > text->Length() || length > text->Length() - start)
        RaiseException("System", "ArgumentOutOfRangeException", "Index and length must refer to a location within the string.");
    return String::New(text->View().substr(size_t(start), size_t(length)));
}

// A start past the end makes the computed length negative, which the range check of the other
// overload turns into the exception.
String* StringSubstring(String* text, int32_t start)
{
    NotNull(text, "this");
    return StringSubstring(text, start, text->Length() - start);
}

// The result counts from the beginning of text, not from start. A start equal to the length is
// allowed, and an empty value is found at start itself.
int32_t StringIndexOf(String* text, String* value, int32_t start)
{
    NotNull(text, "this");
    NotNull(value, "value");
    if (start < 0 || start > text->Length())
        RaiseException("System", "ArgumentOutOfRangeException", "Index was out of range.");
    const size_t at = text->View().find(value->View(), size_t(start));
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

// Unlike the search for a string, a start equal to the length always gives -1 here, as no
// character is left to match.
int32_t StringIndexOf(String* text, char16_t value, int32_t start)
{
    NotNull(text, "this");
    if (start < 0 || start > text->Length())
        RaiseException("System", "ArgumentOutOfRangeException", "Index was out of range.");
    const size_t at = text->View().find(value, size_t(start));
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

int32_t StringLastIndexOf(String* text, char16_t value)
{
    const size_t at = ViewOf(NotNull(text, "this")).rfind(value);
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

// The null checks are those of StringIndexOf. An empty value counts as contained, since it is
// found at 0.
bool StringContains(String* text, String* value)
{
    return StringIndexOf(text, value, 0) >= 0;
}

bool StringStartsWith(String* text, String* value)
{
    NotNull(text, "this");
    // The order of evaluation matters: NotNull runs before value is read again on the right of the
    // &&.
    return NotNull(value, "value")->Length() <= text->Length() && text->View().substr(0, size_t(value->Length())) == value->View();
}

bool StringEndsWith(String* text, String* value)
{
    NotNull(text, "this");
    NotNull(value, "value");
    // The length test must come first. With a longer value the difference would be negative, turn
    // into a huge size_t and make substr throw.
    return value->Length() <= text->Length() && text->View().substr(size_t(text->Length() - value->Length())) == value->View();
}

// Goes from left to right over the source and does not look at inserted text again. Replacing "aa"
// by "b" in "aaa" matches at 0, moves position to 2, finds no more and appends the rest: "ba". A
// null newValue deletes the matches.
String* StringReplace(String* text, String* oldValue, String* newValue)
{
    NotNull(text, "this");
    NotNull(oldValue, "oldValue");
    // An empty pattern would match at position again and again without moving it, so the loop
    // below would not end.
    if (oldValue->Length() == 0)
        RaiseArgumentException("String cannot be of zero length.");
    std::u16string_view view = text->View();
    std::u16string_view from = oldValue->View();
    std::u16string_view to = ViewOf(newValue);
    std::u16string out;
    size_t position = 0;
    bool replaced = false;
    while (true)
    {
        const size_t at = view.find(from, position);
        if (at == std::u16string_view::npos)
            break;
        out.append(view.substr(position, at - position));
        out.append(to);
        position = at + from.size();
        replaced = true;
    }
    // Without a match the original object is returned and out is dropped.
    if (!replaced)
        return text;
    out.append(view.substr(position));
    return String::New(out);
}

String* StringReplace(String* text, char16_t oldChar, char16_t newChar)
{
    std::u16string copy(ViewOf(NotNull(text, "this")));
    for (char16_t& c : copy)
    {
        if (c == oldChar)
            c = newChar;
    }
    return String::New(copy);
}

String* StringTrim(String* text, Array<char16_t>* trimChars) { return TrimImpl(text, trimChars, true, true); }
String* StringTrimStart(String* text, Array<char16_t>* trimChars) { return TrimImpl(text, trimChars, true, false); }
String* StringTrimEnd(String* text, Array<char16_t>* trimChars) { return TrimImpl(text, trimChars, false, true); }

// The end of the text closes a part just as a separator does, which is why i runs up to
// view.size() inclusive. "a,,b" gives "a", "" and "b"; "a," gives "a" and "". Empty text gives one
// empty part, or no part under RemoveEmptyEntries.
Array<String*>* StringSplit(String* text, Array<char16_t>* separators, StringSplitOptions options)
{
    std::u16string_view view = ViewOf(NotNull(text, "this"));
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= view.size(); ++i)
    {
        const bool atEnd = i == view.size();
        // atEnd is tested first so that view[i] is not read past the last character.
        if (!atEnd && !((separators == nullptr || separators->Length() == 0) ? IsWhiteSpace(view[i]) : ShouldTrim(view[i], separators)))
            continue;
        std::u16string_view part = view.substr(start, i - start);
        if (!(options == StringSplitOptions::RemoveEmptyEntries && part.empty()))
            parts.push_back(part);
        start = i + 1;
    }
    return ToArray(parts);
}

// Tries the separators in array order at each position and takes the first that fits, not the
// longest. Splitting "xaby" by "a" and "ab" gives "x" and "by", so the order of the array can
// change the result.
Array<String*>* StringSplit(String* text, Array<String*>* separators, StringSplitOptions options)
{
    std::u16string_view view = ViewOf(NotNull(text, "this"));
    // The cast selects the overload for characters; a bare nullptr would fit both overloads.
    if (separators == nullptr || separators->Length() == 0)
        return StringSplit(text, static_cast<Array<char16_t>*>(nullptr), options);
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    size_t i = 0;
    while (i <= view.size())
    {
        size_t matched = 0;
        if (i < view.size())
        {
            for (String* separator : *separators)
            {
                std::u16string_view s = ViewOf(separator);
                // Null and empty separators are passed over, since one of length zero would match
                // anywhere and not move i. Near the end substr returns a shorter view, which then
                // compares unequal.
                if (!s.empty() && view.substr(i, s.size()) == s)
                {
                    matched = s.size();
                    break;
                }
            }
        }
        // matched is also 0 at the end of the text, so the second test lets that case fall through
        // to store the last part.
        if (matched == 0 && i < view.size())
        {
            ++i;
            continue;
        }
        std::u16string_view part = view.substr(start, i - start);
        if (!(options == StringSplitOptions::RemoveEmptyEntries && part.empty()))
            parts.push_back(part);
        if (i == view.size())
            break;
        // After a separator that ends the text i equals view.size(), and the loop runs once more
        // to store the empty part behind it.
        i += matched;
        start = i;
    }
    return ToArray(parts);
}

String* StringToLowerInvariant(String* text) { return MapChars(text, &LowerInvariant); }
String* StringToUpperInvariant(String* text) { return MapChars(text, &UpperInvariant); }
bool StringIsNullOrEmpty(String* text) { return text == nullptr || text->Length() == 0; }

// Null elements read as empty but keep their separators: "a", null, "b" joined with "," give
// "a,,b". A null separator joins without a gap, while a null array raises.
String* StringJoin(String* separator, Array<String*>* values)
{
    if (values == nullptr)
        RaiseArgumentNullException("value");
    std::u16string out;
    for (int32_t i = 0; i < values->Length(); ++i)
    {
        if (i > 0)
            out.append(ViewOf(separator));
        out.append(ViewOf(values->Data()[i]));
    }
    return String::New(out);
}

// Null sorts before any string, and two nulls are equal. Otherwise code units decide, then length:
// "ab" against "abc" gives -1. The result is reduced to -1, 0 or 1.
int32_t StringCompareOrdinal(String* first, String* second)
{
    if (first == second)
        return 0;
    if (first == nullptr)
        return -1;
    if (second == nullptr)
        return 1;
    const int c = first->View().compare(second->View());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool StringEquals(String* first, String* second)
{
    // Also answers true when both are null.
    if (first == second)
        return true;
    return first != nullptr && second != nullptr && first->Equals(second);
}

// FNV-1a over the two bytes of each code unit, low byte first, so the result does not depend on
// the byte order of the machine. The arithmetic is unsigned because it has to wrap. Equal texts
// hash equally, as StringEqualsObject requires of GetHashCode.
int32_t StringHash(String* text)
{
    uint32_t hash = 2166136261u;
    for (char16_t c : ViewOf(NotNull(text, "this")))
    {
        hash = (hash ^ (c & 0xff)) * 16777619u;
        hash = (hash ^ (c >> 8)) * 16777619u;
    }
    return int32_t(hash);
}

// The first literal in field order wins when several share a value. Values are not split into
// flags: with literals 1 and 2 only, 3 prints as "3".
String* EnumToString(const Class* enumClass, int64_t value)
{
    if (enumClass != nullptr)
    {
        for (const Field* field : enumClass->fields)
        {
            if ((field->flags & kFieldLiteral) && field->literalValue == value)
                return String::FromUtf8(field->name);
        }
    }
    return String::FromUtf8(std::to_string(value));
}

// The names come in field order, not sorted by value. Literals are collected first so that the
// array can be made at its final length. A null class gives an empty array.
Array<String*>* EnumGetNames(const Class* enumClass)
{
    std::vector<const Field*> literals;
    if (enumClass != nullptr)
    {
        for (const Field* field : enumClass->fields)
        {
            if (field->flags & kFieldLiteral)
                literals.push_back(field);
        }
    }
    Array<String*>* names = Array<String*>::New(int64_t(literals.size()));
    for (size_t i = 0; i < literals.size(); ++i)
        names->Data()[i] = String::FromUtf8(literals[i]->name);
    return names;
}

bool EnumTryParse(const Class* enumClass, String* text, bool ignoreCase, int64_t& value)
{
    if (enumClass == nullptr || text == nullptr)
        return false;
    String* trimmed = StringTrim(text);
    // Numbers are tried before names and are accepted even if no literal has that value, so
    // success does not mean that value is a declared member.
    if (TryParseInteger(trimmed->View(), INT64_MIN, INT64_MAX, value))
        return true;
    // Both sides go through the same lower-casing, so the comparison is symmetric. If two names
    // differ only in case, the first in field order is taken.
    String* wanted = ignoreCase ? StringToLowerInvariant(trimmed) : trimmed;
    for (const Field* field : enumClass->fields)
    {
        if ((field->flags & kFieldLiteral) == 0)
            continue;
        String* name = String::FromUtf8(field->name);
        if (StringEquals(ignoreCase ? StringToLowerInvariant(name) : name, wanted))
        {
            value = field->literalValue;
            return true;
        }
    }
    return false;
}

namespace
{
// Reads the payload behind the object header with the width and sign of the underlying type.
// Signed values are sign-extended and unsigned ones zero-extended, so an I1 of -1 stays -1 while a
// U1 of 255 stays 255. U8 values above INT64_MAX come out negative. Without an underlying class
// the value is read as I4.
int64_t ReadEnumValue(const Object* box)
{
    const Class* underlying = box->GetClass()->elementClass;
    const void* at = reinterpret_cast<const uint8_t*>(box) + kHeaderSize;
    switch (underlying ? underlying->byValue.kind : ElementType::I4)
    {
    case ElementType::I1: return *static_cast<const int8_t*>(at);
    case ElementType::U1: return *static_cast<const uint8_t*>(at);
    case ElementType::I2: return *static_cast<const int16_t*>(at);
    case ElementType::U2: return *static_cast<const uint16_t*>(at);
    case ElementType::U4: return *static_cast<const uint32_t*>(at);
    case ElementType::I8: return *static_cast<const int64_t*>(at);
    case ElementType::U8: return int64_t(*static_cast<const uint64_t*>(at));
    default: return *static_cast<const int32_t*>(at);
    }
}
} // namespace

// Tests from the most specific kind to the most general one. The format reaches only the integer
// and floating-point cases; strings, enums, booleans, characters and other objects ignore it. Null
// prints as empty text.
String* ObjectToDisplayString(Object* value, std::u16string_view format)
{
    if (value == nullptr)
        return String::Empty();
    const Class* klass = value->GetClass();
    const std::string spec = Utf16ToUtf8(format);
    if (klass == ClassOf<String>())
        return static_cast<String*>(value);
    if (klass->isEnum)
        return EnumToString(klass, ReadEnumValue(value));
    // Relies on the order of ElementType: the kinds handled by the switch lie between Boolean and
    // R8.
    if (klass->isValueType && klass->byValue.kind >= ElementType::Boolean && klass->byValue.kind <= ElementType::R8)
    {
        const void* at = reinterpret_cast<const uint8_t*>(value) + kHeaderSize;
        switch (klass->byValue.kind)
        {
        case ElementType::Boolean: return *static_cast<const bool*>(at) ? TRX_LITERAL("True") : TRX_LITERAL("False");
        case ElementType::Char: return String::New(std::u16string_view(static_cast<const char16_t*>(at), 1));
        case ElementType::I1: return String::FromUtf8(FormatInteger(*static_cast<const int8_t*>(at), spec));
        case ElementType::U1: return String::FromUtf8(FormatUnsigned(*static_cast<const uint8_t*>(at), spec));
        case ElementType::I2: return String::FromUtf8(FormatInteger(*static_cast<const int16_t*>(at), spec));
        case ElementType::U2: return String::FromUtf8(FormatUnsigned(*static_cast<const uint16_t*>(at), spec));
        case ElementType::I4: return String::FromUtf8(FormatInteger(*static_cast<const int32_t*>(at), spec));
        case ElementType::U4: return String::FromUtf8(FormatUnsigned(*static_cast<const uint32_t*>(at), spec));
        case ElementType::I8: return String::FromUtf8(FormatInteger(*static_cast<const int64_t*>(at), spec));
        case ElementType::U8: return String::FromUtf8(FormatUnsigned(*static_cast<const uint64_t*>(at), spec));
        case ElementType::R4: return String::FromUtf8(FormatFloating(*static_cast<const float*>(at), spec, true));
        case ElementType::R8: return String::FromUtf8(FormatFloating(*static_cast<const double*>(at), spec, false));
        default: break;
        }
    }
    // Anything else prints through the ToString its class uses.
    const Method* toString = FindMethod(ClassOf<Object>(), "ToString", 0);
    // Starts from Object's ToString and looks up the method that the value's own class uses for
    // it, so overrides are honoured.
    const Method* used = GetVirtualMethod(value, toString);
    if (used != nullptr && used->thunk != nullptr)
    {
        Object* result = CallThunk(used, value, nullptr, nullptr);
        // A null result, or one that is not a String, falls through to the full name of the class,
        // as does a method without a thunk.
        if (result != nullptr && result->GetClass() == ClassOf<String>())
            return static_cast<String*>(result);
    }
    return String::FromUtf8(klass->FullName());
}

// Scans once from left to right, copying plain text and expanding items as they close. With 42 as
// the argument, "{0,5}" gives three spaces and then "42", and "{0,-5}" gives "42" and then three
// spaces.
String* StringFormat(String* format, Array<Object*>* args)
{
    std::u16string_view view = ViewOf(NotNull(format, "format"));
    const int32_t count = args ? args->Length() : 0;
    std::u16string out;
    size_t i = 0;
    while (i < view.size())
    {
        const char16_t c = view[i];
        // Outside an item a closing brace is valid only when doubled.
        if (c == u'}')
        {
            if (i + 1 < view.size() && view[i + 1] == u'}')
            {
                out.push_back(u'}');
                i += 2;
                continue;
            }
            BadFormat();
        }
        if (c != u'{')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < view.size() && view[i + 1] == u'{')
        {
            out.push_back(u'{');
            i += 2;
            continue;
        }
        // {index[,alignment][:format]}
        ++i;
        int64_t index = 0;
        size_t digits = 0;
        // The limit of 7 digits keeps index small. An eighth digit is left unread and then fails
        // the test for the closing brace.
        while (i < view.size() && view[i] >= u'0' && view[i] <= u'9' && digits < 7)
        {
            index = index * 10 + (view[i] - u'0');
            ++i;
            ++digits;
        }
        if (digits == 0)
            BadFormat();
        while (i < view.size() && view[i] == u' ')
            ++i;
        int64_t alignment = 0;
        if (i < view.size() && view[i] == u',')
        {
            ++i;
            while (i < view.size() && view[i] == u' ')
                ++i;
            bool negative = false;
            if (i < view.size() && view[i] == u'-')
            {
                negative = true;
                ++i;
            }
            size_t alignDigits = 0;
            // The limit of 6 digits bounds the padding to 999999 characters.
            while (i < view.size() && view[i] >= u'0' && view[i] <= u'9' && alignDigits < 6)
            {
                alignment = alignment * 10 + (view[i] - u'0');
                ++i;
                ++alignDigits;
            }
            if (alignDigits == 0)
                BadFormat();
            if (negative)
                alignment = -alignment;
            while (i < view.size() && view[i] == u' ')
                ++i;
        }
        std::u16string spec;
        if (i < view.size() && view[i] == u':')
        {
            ++i;
            // Everything up to the first closing brace belongs to the format, spaces included.
            // Braces cannot be escaped in here.
            while (i < view.size() && view[i] != u'}')
            {
                if (view[i] == u'{')
                    BadFormat();
                spec.push_back(view[i]);
                ++i;
            }
        }
        // One test covers both an item cut off by the end of the text and a stray character within
        // it.
        if (i >= view.size() || view[i] != u'}')
            BadFormat();
        ++i;
        // Null args count as zero arguments, so an item raises here before args is dereferenced.
        // The syntax was checked first, so a malformed item reports that error instead.
        if (index >= count)
            RaiseException("System", "FormatException", "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        // The view borrows the characters of the display string; they are copied into out before
        // another managed object is made.
        std::u16string_view text = ViewOf(ObjectToDisplayString(args->Data()[index], spec));
        const size_t width = size_t(alignment < 0 ? -alignment : alignment);
        // The width is a minimum: longer text is not cut, and a null argument still fills its
        // column with spaces.
        if (alignment > 0 && text.size() < width)
            out.append(width - text.size(), u' ');
        out.append(text);
        if (alignment < 0 && text.size() < width)
            out.append(width - text.size(), u' ');
    }
    return String::New(out);
}

// For native callers: format is UTF-8, and values must already be boxed. The arguments keep their
// order, so the first one is item 0.
String* StringFormat(const char* format, std::initializer_list<Object*> args)
{
    Array<Object*>* array = Array<Object*>::New(int64_t(args.size()));
    size_t i = 0;
    for (Object* arg : args)
        array->Data()[i++] = arg;
    return StringFormat(String::FromUtf8(format), array);
}

namespace
{
// These wrappers give each registered member one function with an unambiguous address and the
// exact managed parameter list. Most of the functions they forward to are overloaded or have
// default parameters.
int32_t StringGetLength(String* self) { return self->Length(); }
char16_t StringGetChars(String* self, int32_t index) { return self->At(index); }
String* StringToStringSelf(String* self) { return self; }
// The class is compared before the cast, so null and objects of other classes give false.
bool StringEqualsObject(String* self, Object* other)
{
    return other != nullptr && other->GetClass() == ClassOf<String>() && self->Equals(static_cast<String*>(other));
}
int32_t StringGetHashCode(String* self) { return StringHash(self); }
String* StringSubstringFrom(String* self, int32_t start) { return StringSubstring(self, start); }
String* StringSubstringRange(String* self, int32_t start, int32_t length) { return StringSubstring(self, start, length); }
int32_t StringIndexOfString(String* self, String* value) { return StringIndexOf(self, value, 0); }
bool StringContainsSelf(String* self, String* value) { return StringContains(self, value); }
bool StringStartsWithSelf(String* self, String* value) { return StringStartsWith(self, value); }
bool StringEndsWithSelf(String* self, String* value) { return StringEndsWith(self, value); }
String* StringReplaceStrings(String* self, String* oldValue, String* newValue) { return StringReplace(self, oldValue, newValue); }
String* StringTrimSelf(String* self) { return StringTrim(self); }
String* StringToLowerSelf(String* self) { return StringToLowerInvariant(self); }
String* StringToUpperSelf(String* self) { return StringToUpperInvariant(self); }
// Uses the default option, so empty parts are kept.
Array<String*>* StringSplitChars(String* self, Array<char16_t>* separators) { return StringSplit(self, separators); }
String* StringConcatTwo(String* first, String* second) { return StringConcat(first, second); }
String* StringFormatArray(String* format, Array<Object*>* args) { return StringFormat(format, args); }
} // namespace

void RegisterStringClass()
{
    // Entries that share a name, such as the two Substring ones, are told apart by their
    // parameters. ToString, Equals and GetHashCode are marked virtual because they stand in for
    // the methods of Object.
    RegisterClass<String>(kCoreLibraryImageName, "System", "String")
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .InstanceFunction("get_Length", &StringGetLength)
        .InstanceFunction("get_Chars", &StringGetChars)
        .InstanceFunction("ToString", &StringToStringSelf, kMethodPublic | kMethodVirtual)
        .InstanceFunction("Equals", &StringEqualsObject, kMethodPublic | kMethodVirtual)
        .InstanceFunction("GetHashCode", &StringGetHashCode, kMethodPublic | kMethodVirtual)
        .InstanceFunction("Substring", &StringSubstringFrom)
        .InstanceFunction("Substring", &StringSubstringRange)
        .InstanceFunction("IndexOf", &StringIndexOfString)
        .InstanceFunction("Contains", &StringContainsSelf)
        .InstanceFunction("StartsWith", &StringStartsWithSelf)
        .InstanceFunction("EndsWith", &StringEndsWithSelf)
        .InstanceFunction("Replace", &StringReplaceStrings)
        .InstanceFunction("Trim", &StringTrimSelf)
        .InstanceFunction("ToLowerInvariant", &StringToLowerSelf)
        .InstanceFunction("ToUpperInvariant", &StringToUpperSelf)
        .InstanceFunction("Split", &StringSplitChars)
        .Method("Concat", &StringConcatTwo)
        .Method("Format", &StringFormatArray)
        .Method("Join", &StringJoin)
        .Method("IsNullOrEmpty", &StringIsNullOrEmpty)
        .Method("CompareOrdinal", &StringCompareOrdinal);
    // The size of a string depends on its text, and it holds characters but no references.
    ClassOf<String>()->variableSize = true;
    ClassOf<String>()->pointerFree = true;

    // Invariant parsing on the primitive classes.
    ClassBuilder<int32_t>(ClassOf<int32_t>()).Method("Parse", &ParseInt32);
    ClassBuilder<int64_t>(ClassOf<int64_t>()).Method("Parse", &ParseInt64);
    ClassBuilder<float>(ClassOf<float>()).Method("Parse", &ParseSingle);
    ClassBuilder<double>(ClassOf<double>()).Method("Parse", &ParseDouble);
}
} // namespace trx
