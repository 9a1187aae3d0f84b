#pragma once
#include <cstddef>
#include <string>

// SHA-1 of the bytes as 40 lower-case hexadecimal characters, digest bytes in
// order. Names download-cache folders; not used for anything secret.
std::string ComputeSHA1HexString(const void* data, size_t length);
