#pragma once
// Strict conversions between UTF-8 and the 16-bit units the platform text
// APIs use. Input comes from files and the network, so malformed UTF-8 is
// rejected instead of decoded loosely.
#include <cstddef>
#include <cstdint>

// Every UTF-8 sequence yields exactly one unit, so an output of `length`
// units always suffices. Code points from U+10000 up and surrogate code
// points become U+FFFD. An invalid sequence answers false with outCount 0;
// a sequence cut off by the end of the input ends the conversion with what
// was written before it.
bool ConvertUTF8toUTF16(const char* bytes, size_t length, uint16_t* output, size_t& outCount);

// Surrogate pairs join into one code point; lone surrogates are encoded as
// they are. Stops before a code point that would not fit in the output.
bool ConvertUTF16toUTF8(const uint16_t* units, size_t count, char* output, size_t outputCapacity, size_t& outLength);
