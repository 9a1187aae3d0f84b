/*
 * Hashes a buffer with OpenSSL's EVP interface and spells the 20-byte digest out as text.
 */
#include "Runtime/core/math/SHA1.h"

#include <openssl/evp.h>

#include "Runtime/core/logging/LogAssert.h"

std::string ComputeSHA1HexString(const void* data, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // Failure gives an empty string, which can't be mistaken for a 40-character digest.
    if (EVP_Digest(data, length, digest, &digestLength, EVP_sha1(), nullptr) != 1 || digestLength != 20)
    {
        ErrorString("SHA-1 digest could not be computed");
        return std::string();
    }

    static const char kDigits[] = "0123456789abcdef";
    std::string text(40, '0');
    for (unsigned int i = 0; i < 20; ++i)
    {
        // High nibble first, so byte 0xA5 becomes "a5".
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return text;
}
