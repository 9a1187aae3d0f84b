/*
 * Fills the half-float tables and converts the floats that the rounding table does not cover. The
 * static object below fills the second pair during static initialisation, while the first pair
 * waits for its registered callback, so FloatToHalfTruncated is usable only after that has run.
 */
#include "Runtime/core/math/HalfFloat.h"

#include "Runtime/core/utility/InitCleanup.h"

uint16_t HalfBaseTable[256];
uint8_t HalfShiftTable[256];
uint32_t HalfToFloatTable[65536];
uint16_t HalfExponentTable[512];
uint8_t HalfTablesInitialized = 0;

// Indexed by the float's biased exponent. For 2^-15 the base is 0x0200 and the shift 14; a shift
// of 24 clears the whole 23-bit mantissa.
void BuildHalfTables()
{
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        if (e < -24)
        {
            HalfBaseTable[i] = 0;
            HalfShiftTable[i] = 24;
        }
        else if (e < -14)
        {
            HalfBaseTable[i] = uint16_t(0x0400 >> (-e - 14));
            HalfShiftTable[i] = uint8_t(-e - 1);
        }
        else if (e <= 15)
        {
            HalfBaseTable[i] = uint16_t((e + 15) << 10);
            HalfShiftTable[i] = 13;
        }
        else if (e < 128)
        {
            HalfBaseTable[i] = 0x7c00;
            HalfShiftTable[i] = 24;
        }
        else
        {
            // Infinity and NaN keep the top ten mantissa bits.
            HalfBaseTable[i] = 0x7c00;
            HalfShiftTable[i] = 13;
        }
    }
}

void InitializeHalfConversion()
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t s = (h & 0x8000) << 16;
        uint32_t e = (h >> 10) & 0x1f;
        uint32_t m = h & 0x3ff;
        uint32_t bits;
        if (e == 31)
            bits = s | 0x7f800000 | (m << 13);
        else if (e != 0)
            bits = s | ((e + 112) << 23) | (m << 13);
        else if (m == 0)
            bits = s;
        else
        {
            // Denormal: normalise into a float with a smaller exponent.
            int exponent = 113;
            // Ends because m is not zero here. The smallest half, m = 1, takes ten shifts and
            // reaches exponent 103, which is 2^-24.
            while ((m & 0x400) == 0)
            {
                m <<= 1;
                --exponent;
            }
            m &= 0x3ff;
            bits = s | (uint32_t(exponent) << 23) | (m << 13);
        }
        HalfToFloatTable[h] = bits;
    }

    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 112;
        // Zero sends FloatToHalf to the slow path. Exponent 30 is left out although it fits, since
        // rounding could carry it into infinity.
        const uint16_t value = (e > 0 && e < 30) ? uint16_t(e << 10) : 0;
        HalfExponentTable[i] = value;
        HalfExponentTable[i + 256] = value != 0 ? uint16_t(value | 0x8000) : 0;
    }
    HalfTablesInitialized = 1;
}

uint16_t FloatToHalfSlow(uint32_t f)
{
    const uint32_t s = (f >> 16) & 0x8000;
    int e = int((f >> 23) & 0xff) - 112;
    uint32_t m = f & 0x7fffff;

    if (e <= 0)
    {
        // Checked before the shift: a shift of 32 or more would be undefined.
        if (e < -10)
            return 0;
        // Restores the implicit leading one before shifting: 2^-24 has e = -9 and ends as 1.
        m = (m | 0x800000) >> (1 - e);
        if (m & 0x1000)
            m += 0x2000;
        return uint16_t(s | (m >> 13));
    }
    if (e == 143)
    {
        if (m == 0)
            return uint16_t(s | 0x7c00);
        return uint16_t(s | 0x7c00 | (m >> 13));
    }

    if (f & 0x1000)
    {
        m += 0x2000;
        // Rounding overflowed the mantissa: the float just below 2 becomes exactly 2, 0x4000.
        if (m & 0x800000)
        {
            m = 0;
            ++e;
        }
    }
    if (e >= 31)
    {
        // Raise the floating-point overflow flag as a hardware conversion would.
        volatile float overflow = 1e10f;
        // The second squaring already exceeds the float range; volatile keeps the multiplications
        // from being optimised away.
        for (int i = 0; i < 10; ++i)
            overflow = overflow * overflow;
        return uint16_t(s | 0x7c00);
    }
    return uint16_t(s | (uint32_t(e) << 10) | (m >> 13));
}

namespace
{
struct HalfConversionStaticInit
{
    HalfConversionStaticInit() { InitializeHalfConversion(); }
};
// Static constructors in other source files may run earlier and would still read zeros from the
// tables.
HalfConversionStaticInit s_HalfConversionStaticInit;

void BuildHalfTablesEntry(void*)
{
    BuildHalfTables();
}
InitCleanupRegistration s_BuildHalfTablesRegistration(BuildHalfTablesEntry, nullptr, 0);
}
