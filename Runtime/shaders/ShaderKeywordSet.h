#pragma once
// The built-in shader keywords enabled for a draw, one bit per keyword. The
// render loops keep one set per context; draws add their material's keywords
// on top of it for as long as they run.
#include <cstdint>

enum { kShaderKeywordCount = 256, kShaderKeywordInstancingOn = 24 };

struct ShaderKeywordSet
{
    uint64_t bits[kShaderKeywordCount / 64] = {};

    void Enable(int keyword)
    {
        if (keyword >= 0 && keyword < kShaderKeywordCount)
            bits[keyword >> 6] |= uint64_t(1) << (keyword & 63);
    }
    bool IsEnabled(int keyword) const
    {
        return keyword >= 0 && keyword < kShaderKeywordCount && (bits[keyword >> 6] >> (keyword & 63)) & 1u;
    }
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kShaderKeywordCount / 64; ++i)
            bits[i] |= other.bits[i];
        return *this;
    }
    bool operator==(const ShaderKeywordSet& other) const
    {
        for (int i = 0; i < kShaderKeywordCount / 64; ++i)
            if (bits[i] != other.bits[i])
                return false;
        return true;
    }
};
