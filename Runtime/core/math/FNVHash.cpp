#include "Runtime/core/math/FNVHash.h"

uint32_t ComputeFNVHash(const char* text)
{
    uint32_t h = 2166136261u;
    if (text == nullptr)
        text = "";
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
    {
        // A signed byte widens with its sign, so bytes from 0x80 up xor in high bits too.
        h ^= uint32_t(int32_t(*p));
        h *= 16777619u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
