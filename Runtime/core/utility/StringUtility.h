#pragma once
// Text helpers: number text, byte sizes, hex, comparisons, joining and
// splitting. Results are plain std::string (global new, label NewDelete).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LabelledString;
struct Hash128;

std::string IntToString(int32_t value);
std::string UIntToString(uint32_t value);
std::string Int64ToString(int64_t value);
std::string UInt64ToString(uint64_t value);
std::string FloatToString(float value);

// Decimal text; conversion stops at the first unexpected character. Null reads as 0.
int StringToInt(const char* text);
uint64_t StringToUInt64(const char* text);
// Optional sign, digits, optional '.' and fraction digits. consumed, when given,
// receives the number of characters read.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// "Unknown" for negative sizes, else B, KB, MB or GB text.
LabelledString FormatByteSize(int64_t bytes);

std::string Hash128ToString(const Hash128& hash);

// Writes 2 x count lowercase hex digits to out (no terminator).
void BytesToHex(const void* bytes, size_t count, char* out);
std::string BytesToHexString(const void* bytes, size_t count);
// Reads 2 x count hex digits (either case) into count bytes; characters that
// are not hex digits read as 0. Stops at the end of text: false (and an error)
// when text holds fewer than 2 x count characters.
bool HexStringToBytes(const char* text, size_t count, void* out);

// Byte-wise; the difference of the first unequal bytes.
int StrCmp(const char* a, const char* b);
// Case-insensitive for ASCII letters only.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t count);
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);

std::string Concat(const char* a, const char* b);
std::string Concat(const std::string& a, const char* b);
// first, the separator only when both parts are non-empty, then second.
std::string JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second);
// Without the leading and trailing characters found in characters.
std::string Trim(std::string_view text, const char* characters);

// Appends the non-empty pieces between separators. maxParts 0: no limit;
// 1: the whole text; n > 1: at most n - 1 pieces are cut and the non-empty
// rest (from right after the last cut) is the last piece.
void Split(std::string_view text, char separator, std::vector<std::string>& out, size_t maxParts = 0);
std::vector<std::string> SplitRange(const char* characters, size_t length, char separator);
