#pragma once
// Conversions between 32-bit floats and 16-bit half floats through two pairs
// of lookup tables, both filled once during start-up and read-only after.
//
// First pair (exponent-indexed, truncating): HalfBaseTable and HalfShiftTable,
// built by BuildHalfTables from the init table.
// Second pair (rounding): HalfToFloatTable and HalfExponentTable, built by a
// static initialiser before main.
#include <cstdint>
#include <cstring>

extern uint16_t HalfBaseTable[256];
extern uint8_t HalfShiftTable[256];
extern uint32_t HalfToFloatTable[65536];
extern uint16_t HalfExponentTable[512];
extern uint8_t HalfTablesInitialized;

void BuildHalfTables();
void InitializeHalfConversion();
// Rounds half up; values beyond the largest half raise the float overflow
// flag and give infinity; values that would be denormals below 2^-24 become +0.
uint16_t FloatToHalfSlow(uint32_t floatBits);

inline uint32_t FloatAsBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// First tables: the mantissa is truncated, not rounded.
inline uint16_t FloatToHalfTruncated(float value)
{
    const uint32_t f = FloatAsBits(value);
    const uint32_t e = (f >> 23) & 0xff;
    return uint16_t(HalfBaseTable[e] | ((f >> 16) & 0x8000) | ((f & 0x7fffff) >> (HalfShiftTable[e] & 31)));
}

inline float HalfToFloat(uint16_t half)
{
    return BitsAsFloat(HalfToFloatTable[half]);
}

// Second tables: rounds half up, falling back to FloatToHalfSlow outside the
// exponent range the table covers. 0.0 maps to 0 before the lookup.
inline uint16_t FloatToHalf(float value)
{
    const uint32_t f = FloatAsBits(value);
    if (f == 0)
        return 0;
    const uint16_t x = HalfExponentTable[f >> 23];
    if (x != 0)
        return uint16_t(x + (((f & 0x7fffff) + 0x1000) >> 13));
    return FloatToHalfSlow(f);
}
