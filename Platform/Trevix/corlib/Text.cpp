/*
 * Implements a growable UTF-16 buffer and the conversion between strings and bytes. Appending ends
 * in the overload that takes a view, which reserves room, copies and advances _length; _chars may
 * be longer than _length and stays null until room is first needed. Encodings are shared objects
 * that differ only in _codePage, on which both directions switch, with UTF-8 for a value they do
 * not know.
 */
#include "Platform/Trevix/corlib/Text.h"

#include <cstring>
#include <string>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Number.h"
#include "Platform/Trevix/corlib/SystemString.h"

namespace trx
{
// Without initial text no buffer is allocated.
StringBuilder* StringBuilder::New(String* initial)
{
    StringBuilder* builder = trx::New<StringBuilder>();
    if (initial != nullptr)
        builder->Append(initial);
    return builder;
}

// Doubling keeps repeated appends cheap; a larger request is met exactly. From capacity 16, a wish
// for 20 gives 32 and one for 40 gives 40. The sums are 64-bit, so doubling cannot overflow before
// it is capped at INT32_MAX.
void StringBuilder::Reserve(int64_t wanted)
{
    const int64_t capacity = _chars ? _chars->LongLength() : 0;
    if (wanted <= capacity)
        return;
    if (wanted > INT32_MAX)
        RaiseOutOfMemoryException();
    int64_t grown = capacity < 16 ? 16 : capacity * 2;
    if (grown < wanted)
        grown = wanted;
    if (grown > INT32_MAX)
        grown = INT32_MAX;
    // The new array is filled before _chars is replaced, so the builder is unchanged if the
    // allocation raises. Only the used part is copied.
    Array<char16_t>* chars = Array<char16_t>::New(grown);
    if (_length > 0)
        std::memcpy(chars->Data(), _chars->Data(), size_t(_length) * sizeof(char16_t));
    _chars = chars;
}

void StringBuilder::Append(std::u16string_view text)
{
    // Leaves _chars alone, which may still be null, and so keeps memcpy from being given a null
    // buffer.
    if (text.empty())
        return;
    // Added as 64-bit values, so Reserve sees the true total and can reject one above INT32_MAX.
    Reserve(int64_t(_length) + int64_t(text.size()));
    std::memcpy(_chars->Data() + _length, text.data(), text.size() * sizeof(char16_t));
    _length += int32_t(text.size());
}

StringBuilder* StringBuilder::Append(String* text)
{
    if (text != nullptr)
        Append(text->View());
    return this;
}

StringBuilder* StringBuilder::AppendChar(char16_t c)
{
    Append(std::u16string_view(&c, 1));
    return this;
}

StringBuilder* StringBuilder::AppendInt(int32_t value)
{
    return AppendUtf8(FormatInteger(value, "").c_str());
}

StringBuilder* StringBuilder::AppendFloat(float value)
{
    // The flag is the one ObjectToDisplayString passes for R4, so a float prints the same either
    // way.
    return AppendUtf8(FormatFloating(value, "", true).c_str());
}

StringBuilder* StringBuilder::AppendObject(Object* value)
{
    return Append(ObjectToDisplayString(value));
}

// The line end is a single line feed on every platform. Null text adds just that.
StringBuilder* StringBuilder::AppendLine(String* text)
{
    Append(text);
    return AppendChar(u'\n');
}

StringBuilder* StringBuilder::AppendUtf8(const char* text)
{
    if (text != nullptr)
        Append(Utf8ToUtf16(text));
    return this;
}

// Keeps the buffer for reuse; the old characters remain behind _length.
StringBuilder* StringBuilder::Clear()
{
    _length = 0;
    return this;
}

void StringBuilder::set_Length(int32_t length)
{
    if (length < 0)
        RaiseException("System", "ArgumentOutOfRangeException", "Length cannot be less than zero.");
    if (length > _length)
    {
        Reserve(length);
        // The room behind _length may hold characters from before a Clear or a shrink, so it is
        // zeroed. "abc" cut to 1 and set back to 3 reads 'a', 0, 0.
        std::memset(_chars->Data() + _length, 0, size_t(length - _length) * sizeof(char16_t));
    }
    _length = length;
}

String* StringBuilder::ToString()
{
    // The empty case is separate because _chars can be null then.
    return String::New(_length == 0 ? std::u16string_view() : std::u16string_view(_chars->Data(), size_t(_length)));
}

namespace
{
// The code page is the number of the enumerator, so it can be cast back to EncodingKind later. The
// strong handle keeps the object alive for the static pointers.
Encoding* MakeEncoding(EncodingKind kind)
{
    Encoding* encoding = New<Encoding>();
    encoding->_codePage = int32_t(kind);
    // Shared for the life of the process.
    NewStrongHandle(encoding);
    return encoding;
}

// Changes only A to Z, so the match does not depend on the locale.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Ascii and Latin1 give one character per byte. Ascii turns bytes from 0x80 up into '?', while
// Latin1 bytes are the code points themselves.
String* Decode(int32_t codePage, const uint8_t* bytes, size_t count)
{
    switch (EncodingKind(codePage))
    {
    case EncodingKind::Ascii:
    {
        std::u16string out(count, u'?');
        for (size_t i = 0; i < count; ++i)
            out[i] = bytes[i] < 0x80 ? char16_t(bytes[i]) : u'?';
        return String::New(out);
    }
    case EncodingKind::Latin1:
    {
        std::u16string out(count, u'\0');
        for (size_t i = 0; i < count; ++i)
            out[i] = char16_t(bytes[i]);
        return String::New(out);
    }
    case EncodingKind::Utf16:
    {
        std::u16string out(count / 2, u'\0');
        // Low byte first: the bytes 0x41 0x00 give 'A'. An odd last byte has no partner and
        // becomes one U+FFFD.
        for (size_t i = 0; i < count / 2; ++i)
            out[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (count % 2)
            out.push_back(u'\uFFFD');
        return String::New(out);
    }
    case EncodingKind::Utf8:
    default:
        return String::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), count));
    }
}
} // namespace

Encoding* Encoding::get_UTF8()
{
    // Made on the first call and returned by later ones, so callers may compare encodings by
    // pointer.
    static Encoding* const encoding = MakeEncoding(EncodingKind::Utf8);
    return encoding;
}

Encoding* Encoding::get_ASCII()
{
    static Encoding* const encoding = MakeEncoding(EncodingKind::Ascii);
    return encoding;
}

Encoding* Encoding::get_Unicode()
{
    static Encoding* const encoding = MakeEncoding(EncodingKind::Utf16);
    return encoding;
}

// Names match without regard to ASCII case. Latin1 has no getter of its own, so its shared object
// lives in this function.
Encoding* Encoding::GetEncoding(String* name)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    const std::string key = LowerAscii(name->ToUtf8());
    if (key == "utf-8" || key == "utf8")
        return get_UTF8();
    if (key == "us-ascii" || key == "ascii")
        return get_ASCII();
    if (key == "utf-16" || key == "utf-16le" || key == "unicode")
        return get_Unicode();
    if (key == "iso-8859-1" || key == "latin1" || key == "iso_8859-1")
    {
        static Encoding* const latin1 = MakeEncoding(EncodingKind::Latin1);
        return latin1;
    }
    RaiseArgumentException(("'" + name->ToUtf8() + "' is not a supported encoding name.").c_str());
}

// Ascii and Latin1 replace each code unit they cannot hold by '?', so a surrogate pair becomes
// two. Utf16 writes the low byte first and adds no byte order mark.
Array<uint8_t>* Encoding::GetBytes(String* text)
{
    if (text == nullptr)
        RaiseArgumentNullException("s");
    std::string bytes;
    switch (EncodingKind(_codePage))
    {
    case EncodingKind::Ascii:
        for (char16_t c : text->View())
            bytes.push_back(c < 0x80 ? char(c) : '?');
        break;
    case EncodingKind::Latin1:
        for (char16_t c : text->View())
            bytes.push_back(c < 0x100 ? char(c) : '?');
        break;
    case EncodingKind::Utf16:
        for (char16_t c : text->View())
        {
            bytes.push_back(char(c & 0xff));
            bytes.push_back(char(c >> 8));
        }
        break;
    case EncodingKind::Utf8:
    default:
        bytes = text->ToUtf8();
        break;
    }
    Array<uint8_t>* result = Array<uint8_t>::New(int64_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(result->Data(), bytes.data(), bytes.size());
    return result;
}

String* Encoding::GetString(Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        RaiseArgumentNullException("bytes");
    return Decode(_codePage, bytes->Data(), size_t(bytes->Length()));
}

String* Encoding::GetStringRange(Array<uint8_t>* bytes, int32_t index, int32_t count)
{
    if (bytes == nullptr)
        RaiseArgumentNullException("bytes");
    // Subtracts to avoid an overflowing sum: in 4 bytes, index 2 with count 3 compares 3 against 2
    // and raises. An index equal to the length is valid with count 0.
    if (index < 0 || count < 0 || index > bytes->Length() || count > bytes->Length() - index)
        RaiseException("System", "ArgumentOutOfRangeException", "Index and count must refer to a location within the buffer.");
    return Decode(_codePage, bytes->Data() + index, size_t(count));
}

// GetEncoding accepts these names, so a name can be turned back into its encoding.
String* Encoding::get_WebName()
{
    switch (EncodingKind(_codePage))
    {
    case EncodingKind::Ascii: return String::FromUtf8("us-ascii");
    case EncodingKind::Latin1: return String::FromUtf8("iso-8859-1");
    case EncodingKind::Utf16: return String::FromUtf8("utf-16");
    default: return String::FromUtf8("utf-8");
    }
}

void RegisterTextClasses()
{
    // Append is overloaded, so the cast picks the version that takes a String.
    RegisterClass<StringBuilder>(kCoreLibraryImageName, "System.Text", "StringBuilder")
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .Field("_chars", &StringBuilder::_chars, kFieldPrivate)
        .Field("_length", &StringBuilder::_length, kFieldPrivate)
        .Method("Append", static_cast<StringBuilder* (StringBuilder::*)(String*)>(&StringBuilder::Append))
        .Method("AppendLine", &StringBuilder::AppendLine)
        .Method("Clear", &StringBuilder::Clear)
        .Method("get_Length", &StringBuilder::get_Length)
        .Method("set_Length", &StringBuilder::set_Length)
        .Method("ToString", &StringBuilder::ToString, kMethodPublic | kMethodVirtual);
    RegisterClass<Encoding>(kCoreLibraryImageName, "System.Text", "Encoding")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("_codePage", &Encoding::_codePage, kFieldPrivate)
        .Method("get_UTF8", &Encoding::get_UTF8)
        .Method("get_ASCII", &Encoding::get_ASCII)
        .Method("get_Unicode", &Encoding::get_Unicode)
        .Method("GetEncoding", &Encoding::GetEncoding)
        .Method("GetBytes", &Encoding::GetBytes)
        .Method("GetString", &Encoding::GetString)
        .Method("GetString", &Encoding::GetStringRange)
        .Method("get_WebName", &Encoding::get_WebName);
}
} // namespace trx
