#include "Runtime/core/utility/Format.h"

#include <cstdio>

std::string VFormat(const char* format, va_list arguments)
{
    char buffer[10240];
    vsnprintf(buffer, sizeof(buffer), format, arguments);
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
