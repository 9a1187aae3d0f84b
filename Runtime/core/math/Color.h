#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Linear float colour, components nominally 0 to 1.
struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
};

// Packed colour: the bytes r, g, b, a in that order in memory, so as one
// little-endian word r is the lowest byte.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // Each channel clamped to [0, 1] (NaN counts as 0) and rounded to a byte.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c)
    {
        return ColorRGBA32(FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b), FloatToByte(c.a));
    }
    static uint8_t FloatToByte(float value)
    {
        // Written so that NaN fails the first test and lands on 0.
        const float clamped = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
        return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
    }

    uint32_t GetPacked() const
    {
        uint32_t packed;
        std::memcpy(&packed, this, 4);
        return packed;
    }
    void SetPacked(uint32_t packed) { std::memcpy(this, &packed, 4); }
    constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

    // Stored as one 32-bit word of the four bytes in memory order. Readers
    // that reverse words for big-endian data reverse this one back, so the
    // channel bytes keep their stored order in files of either byte order.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t packed = GetPacked();
        transfer.Transfer(packed, "rgba");
        if constexpr (TransferFunction::kIsReading)
        {
            if (!transfer.LastFieldWasRead())
                return;
            if (transfer.IsDataByteSwapped())
                packed = __builtin_bswap32(packed);
            SetPacked(packed);
        }
    }
};
static_assert(sizeof(ColorRGBA32) == 4, "packed colour");

// Colour names ("red", "Magenta", ...) compared ignoring ASCII case, or "#"
// with 3, 4, 6 or 8 hexadecimal digits (RGB, RGBA, RRGGBB, RRGGBBAA). out is
// white on entry; false for anything else, leaving it white.
bool ParseHtmlColor(const std::string& text, ColorRGBA32& out);

// The sRGB curve per component: below 1 the standard piecewise curve, 1 kept
// exact, above 1 a plain 2.2 power (HDR values keep growing smoothly).
float GammaToLinearSpace(float value);
// Its inverse; 0 at or below 0.
float LinearToGammaSpace(float value);
