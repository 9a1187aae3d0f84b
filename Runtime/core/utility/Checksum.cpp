/*
 * Computes CRC-32 a byte at a time from a table built at compile time, and MD5 through OpenSSL's
 * one-shot digest call.
 */
#include "Runtime/core/utility/Checksum.h"

#include <openssl/evp.h>

#include <array>

#include "Runtime/core/logging/LogAssert.h"

namespace
{
// Each entry is its index after eight shift steps; entry 128 comes out as 0xEDB88320 itself.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
} // namespace

// Takes and returns the uninverted register, so data may be fed in consecutive pieces. A zero
// length returns crc unchanged.
uint32_t CrcUpdate(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

bool ComputeMD5(const void* data, size_t length, uint8_t digest[16])
{
    unsigned int digestLength = 0;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_md5(), nullptr) != 1 || digestLength != 16)
    {
        ErrorString("ComputeMD5: the digest library failed");
        return false;
    }
    return true;
}
