#pragma once
// System.Text: StringBuilder and the encodings (UTF-8 first; the few others
// that web responses name).

#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/String.h"

namespace trx
{
class StringBuilder : public Object
{
public:
    Array<char16_t>* _chars = nullptr;
    int32_t _length = 0;

    static StringBuilder* New(String* initial = nullptr);

    StringBuilder* Append(String* text);
    StringBuilder* AppendChar(char16_t c);
    StringBuilder* AppendInt(int32_t value);
    StringBuilder* AppendFloat(float value);
    StringBuilder* AppendObject(Object* value);
    StringBuilder* AppendLine(String* text);
    StringBuilder* AppendUtf8(const char* text);
    StringBuilder* Clear();
    int32_t get_Length() { return _length; }
    // Shorter cuts; longer pads with zero characters.
    void set_Length(int32_t length);
    String* ToString();

private:
    void Append(std::u16string_view text);
    void Reserve(int64_t wanted);
};

enum class EncodingKind : int32_t
{
    Utf8 = 65001,
    Ascii = 20127,
    Latin1 = 28591,
    Utf16 = 1200,
};

class Encoding : public Object
{
public:
    int32_t _codePage = int32_t(EncodingKind::Utf8);

    static Encoding* get_UTF8();
    static Encoding* get_ASCII();
    static Encoding* get_Unicode();
    // By name, ignoring case ("utf-8", "us-ascii", "iso-8859-1", "utf-16",
    // ...); raises ArgumentException for names it doesn't know.
    static Encoding* GetEncoding(String* name);

    Array<uint8_t>* GetBytes(String* text);
    String* GetString(Array<uint8_t>* bytes);
    String* GetStringRange(Array<uint8_t>* bytes, int32_t index, int32_t count);
    String* get_WebName();
};
} // namespace trx
