/*
 * Formats on the stack and returns a copy, so calls share no buffer; Format only packs its
 * variadic arguments for VFormat. A null format or a formatting error gives empty text.
 */
#include "Runtime/core/utility/Format.h"

#include <cstdio>

namespace
{
constexpr size_t kFormatBufferSize = 10240;
}

// Formatting consumes arguments; a caller needing them again must va_copy first.
std::string VFormat(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    // vsnprintf cuts overlong text at kFormatBufferSize - 1 characters.
    if (format == nullptr || vsnprintf(buffer, sizeof(buffer), format, arguments) < 0)
        buffer[0] = 0;
    return std::string(buffer);
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}
