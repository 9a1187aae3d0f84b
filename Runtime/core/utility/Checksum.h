#pragma once
// CRC-32 (the reflected 0xEDB88320 form used by zip and the bundle archives)
// and the MD5 digest.
#include <cstddef>
#include <cstdint>

inline uint32_t CrcInit()
{
    return 0xFFFFFFFFu;
}
uint32_t CrcUpdate(uint32_t crc, const void* bytes, size_t length);
inline uint32_t CrcFinalize(uint32_t crc)
{
    return ~crc;
}
// The CRC-32 of a whole block, as property and attribute names are hashed.
inline uint32_t ComputeCRC32(const void* data, size_t length)
{
    return CrcFinalize(CrcUpdate(CrcInit(), data, length));
}

// MD5 of the bytes into digest[16]. False (with an error) only when the
// digest library fails.
bool ComputeMD5(const void* data, size_t length, uint8_t digest[16]);

inline uint32_t BitsToWords(uint32_t bitCount)
{
    return (bitCount + 31) / 32;
}
