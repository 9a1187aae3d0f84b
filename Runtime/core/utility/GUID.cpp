/*
 * Creates random identifiers from the kernel's random source and prints them as hex, with no state
 * kept between calls.
 */
#include "Runtime/core/utility/GUID.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

NorvaGUID GenerateGUID()
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0)
        {
            // A signal interrupted the call before it delivered bytes, so ask again.
            if (errno == EINTR)
                continue;
            ErrorString(Format("GenerateGUID: the system random source failed (%s)", std::strerror(errno)));
            return NorvaGUID();
        }
        // getrandom may deliver fewer bytes than requested; the loop fetches the rest.
        filled += static_cast<size_t>(got);
    }
    // Mark the bytes as a random UUID (version 4, RFC 4122 variant).
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    // Keeps the low six bits and sets the top two to 10, so 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    NorvaGUID id;
    std::memcpy(id.data, bytes, sizeof(bytes));
    return id;
}

std::string GUIDToString(const NorvaGUID& id)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    // The lowest nibble comes first: the word 0x12345678 prints as "87654321".
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHex[(id.data[word] >> (nibble * 4)) & 0xf];
    return text;
}
