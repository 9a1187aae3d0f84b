#pragma once
#include <cstdarg>
#include <string>

// printf-style formatting into a 10240-byte buffer; longer text is cut at 10239 characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list arguments);
