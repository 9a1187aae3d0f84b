#pragma once
// Modification time of a file: seconds since 1970 split into a 16-bit high
// part and a 32-bit low part. All zero means "unknown".

#include <cstdint>

struct FileTimestamp
{
    uint16_t highSeconds = 0;
    uint16_t reserved = 0;
    uint32_t lowSeconds = 0;

    void Clear() { *this = FileTimestamp(); }
    void FromSeconds(uint64_t seconds)
    {
        highSeconds = uint16_t(seconds >> 32);
        reserved = 0;
        lowSeconds = uint32_t(seconds);
    }
    uint64_t Seconds() const { return (uint64_t(highSeconds) << 32) | lowSeconds; }
    bool IsEmpty() const { return highSeconds == 0 && lowSeconds == 0; }
    bool operator==(const FileTimestamp& other) const { return highSeconds == other.highSeconds && lowSeconds == other.lowSeconds; }
};
