#pragma once
// A set of shader keywords, one bit per keyword index of the keyword
// registry (ShaderKeywords.h): materials, the global shader state and every
// program variant hold one. Render code sets and tests the built-in keywords
// by their fixed positions.
#include <cstdint>

enum
{
    kShaderKeywordCount = 256,
    kShaderKeywordSpot = 0,
    kShaderKeywordShadowsDepth = 5,
    kShaderKeywordShadowsSingleCascade = 10,
    kShaderKeywordInstancingOn = 24,
    kShaderKeywordStereoInstancingOn = 27,
    kShaderKeywordBuiltinCount = 28
};

struct ShaderKeywordSet
{
    uint64_t bits[kShaderKeywordCount / 64] = {};

    void Enable(int keyword)
    {
        if (keyword >= 0 && keyword < kShaderKeywordCount)
            bits[keyword >> 6] |= uint64_t(1) << (keyword & 63);
    }
    void Disable(int keyword)
    {
        if (keyword >= 0 && keyword < kShaderKeywordCount)
            bits[keyword >> 6] &= ~(uint64_t(1) << (keyword & 63));
    }
    bool IsEnabled(int keyword) const
    {
        return keyword >= 0 && keyword < kShaderKeywordCount && (bits[keyword >> 6] >> (keyword & 63)) & 1u;
    }
    bool IsEmpty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
    void Reset()
    {
        for (uint64_t& word : bits)
            word = 0;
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
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
};
