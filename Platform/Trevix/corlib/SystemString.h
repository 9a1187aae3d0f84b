#pragma once
// System.String's operations, System.Enum's names and the composite
// formatting of String.Format. Null string arguments follow the managed
// rules: raise ArgumentNullException where managed code would, read as empty
// where it would (Concat, Join values).

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/String.h"

namespace trx
{
enum class StringSplitOptions : int32_t
{
    None = 0,
    RemoveEmptyEntries = 1,
};

String* StringConcat(String* first, String* second);
String* StringConcat(std::initializer_list<String*> parts);
String* StringSubstring(String* text, int32_t start, int32_t length);
String* StringSubstring(String* text, int32_t start);
int32_t StringIndexOf(String* text, String* value, int32_t start = 0);
int32_t StringIndexOf(String* text, char16_t value, int32_t start = 0);
int32_t StringLastIndexOf(String* text, char16_t value);
bool StringContains(String* text, String* value);
bool StringStartsWith(String* text, String* value);
bool StringEndsWith(String* text, String* value);
String* StringReplace(String* text, String* oldValue, String* newValue);
String* StringReplace(String* text, char16_t oldChar, char16_t newChar);
// Null or empty trimChars trims white space.
String* StringTrim(String* text, Array<char16_t>* trimChars = nullptr);
String* StringTrimStart(String* text, Array<char16_t>* trimChars = nullptr);
String* StringTrimEnd(String* text, Array<char16_t>* trimChars = nullptr);
// Null or empty separators split at white space.
Array<String*>* StringSplit(String* text, Array<char16_t>* separators, StringSplitOptions options = StringSplitOptions::None);
Array<String*>* StringSplit(String* text, Array<String*>* separators, StringSplitOptions options);
String* StringToLowerInvariant(String* text);
String* StringToUpperInvariant(String* text);
bool StringIsNullOrEmpty(String* text);
String* StringJoin(String* separator, Array<String*>* values);
int32_t StringCompareOrdinal(String* first, String* second);
bool StringEquals(String* first, String* second);
int32_t StringHash(String* text);

// String.Format: "{index[,alignment][:format]}" with "{{" and "}}" escapes.
String* StringFormat(String* format, Array<Object*>* args);
String* StringFormat(const char* format, std::initializer_list<Object*> args);
// What formatting prints for one argument: strings as they are, numbers and
// enums in invariant form, other objects through their ToString.
String* ObjectToDisplayString(Object* value, std::u16string_view format = {});

// Enum names: the name of a value, or its number when it has none.
String* EnumToString(const Class* enumClass, int64_t value);
Array<String*>* EnumGetNames(const Class* enumClass);
bool EnumTryParse(const Class* enumClass, String* text, bool ignoreCase, int64_t& value);
} // namespace trx
