#pragma once
// Texts on a bit stream: a 16-bit length, then the bytes. Both ends run this
// code, so no character table is needed.
#include <cstdint>

namespace RakNet
{
class BitStream;

class StringCompressor
{
public:
    static StringCompressor* Instance();
    // At most maxCharacters - 1 bytes of the text go out.
    void EncodeString(const char* input, int maxCharacters, BitStream* output, int languageID = 0);
    // Fails (output empty) when the stored length does not fit maxCharacters
    // with its terminator or the bytes are not all there; the read position
    // is then left where it was.
    bool DecodeString(char* output, int maxCharacters, BitStream* input, int languageID = 0);
};

constexpr int kStringCompressorLimit = 4096;
} // namespace RakNet
