#pragma once
// 128-bit unique identifiers, kept as four 32-bit words.
#include <cstdint>
#include <string>

struct NorvaGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const NorvaGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
    bool operator!=(const NorvaGUID& other) const { return !(*this == other); }
};

// A random (version 4) identifier from the system's random source; all zero,
// with an error, when the source fails.
NorvaGUID GenerateGUID();
// 32 lowercase hex digits: each word in order, its nibbles from the least
// significant to the most significant.
std::string GUIDToString(const NorvaGUID& id);
