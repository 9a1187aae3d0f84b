#include "Runtime/core/math/Gradient.h"

#include <algorithm>

Gradient::Gradient() : m_ColorTimes(), m_AlphaTimes(), m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(0)
{
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

void Gradient::RepairAfterRead()
{
    ValidateColorKeys();
    ValidateAlphaKeys();
    // Only eight slots exist: a stored count above that would send every
    // evaluation past the key arrays.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
}

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Counts above the eight slots would index past the key arrays.
int UsableKeyCount(uint8_t count)
{
    return count < Gradient::kMaxKeys ? count : Gradient::kMaxKeys;
}

// A time in 0..1 on the key scale 0..65535, kept as a float; the half moves
// every time just past the key it sits on. NaN counts as time 0.
float ScaleTime(float time)
{
    return time == time ? time * 65535.0f + 0.5f : 0.5f;
}

float ClampToKeys(float time, const uint16_t* times, int count)
{
    const float first = static_cast<float>(times[0]);
    const float last = static_cast<float>(times[count - 1]);
    return time < first ? first : (time > last ? last : time);
}

// The first key from first on whose time is at or after time; the clamp
// guarantees one.
int FindKey(float time, const uint16_t* times, int count, int first)
{
    for (int j = first; j < count - 1; ++j)
    {
        if (time <= static_cast<float>(times[j]))
            return j;
    }
    return count - 1;
}

uint8_t BlendByte(uint8_t a, uint8_t b, int weight)
{
    // An arithmetic shift: floor((w (b - a) + 128) / 256) stays between a and b.
    return static_cast<uint8_t>(a + ((weight * (b - a) + 128) >> 8));
}

// Between slots j - 1 and j: all four bytes, with an integer weight 0..255.
ColorRGBA32 BlendKeys(const ColorRGBA32* keys, const uint16_t* times, int j, float time)
{
    const float from = static_cast<float>(times[j - 1]);
    const float span = std::max(static_cast<float>(times[j]) - from, 1e-5f);
    // Stored key times need not be in order: a time before the left key (or
    // not a number) must not make a negative weight.
    const float share = (time - from) / span;
    const int weight = static_cast<int>(255.0f * (share > 0.0f ? std::min(share, 1.0f) : 0.0f));
    const ColorRGBA32& a = keys[j - 1];
    const ColorRGBA32& b = keys[j];
    return ColorRGBA32(BlendByte(a.r, b.r, weight), BlendByte(a.g, b.g, weight), BlendByte(a.b, b.b, weight), BlendByte(a.a, b.a, weight));
}

// The colour pass gives all four bytes (white when it has fewer than two
// keys); the alpha pass, when it has two keys or more, replaces the alpha.
template<bool kBlend>
void Evaluate4Lanes(const ColorRGBA32* keys, const uint16_t* colorTimes, int colorCount, const uint16_t* alphaTimes, int alphaCount,
                    const float times[4], ColorRGBA32 out[4])
{
    const int firstKey = kBlend ? 1 : 0;
    for (int i = 0; i < 4; ++i)
    {
        const float scaled = ScaleTime(times[i]);
        ColorRGBA32 result = kWhite;
        if (colorCount >= 2)
        {
            const float t = ClampToKeys(scaled, colorTimes, colorCount);
            const int j = FindKey(t, colorTimes, colorCount, firstKey);
            result = kBlend ? BlendKeys(keys, colorTimes, j, t) : keys[j];
        }
        if (alphaCount >= 2)
        {
            const float t = ClampToKeys(scaled, alphaTimes, alphaCount);
            const int j = FindKey(t, alphaTimes, alphaCount, firstKey);
            result.a = kBlend ? BlendKeys(keys, alphaTimes, j, t).a : keys[j].a;
        }
        out[i] = result;
    }
}
} // namespace

void Gradient::Evaluate4(const float times[4], ColorRGBA32 out[4]) const
{
    if (m_Mode != 0)
        EvaluateFixed4(*this, times, out);
    else
        EvaluateBlend4(*this, times, out);
}

void Gradient::EvaluateBlend4(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    Evaluate4Lanes<true>(gradient.m_Keys, gradient.m_ColorTimes, UsableKeyCount(gradient.m_NumColorKeys), gradient.m_AlphaTimes,
                         UsableKeyCount(gradient.m_NumAlphaKeys), times, out);
}

void Gradient::EvaluateFixed4(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    Evaluate4Lanes<false>(gradient.m_Keys, gradient.m_ColorTimes, UsableKeyCount(gradient.m_NumColorKeys), gradient.m_AlphaTimes,
                          UsableKeyCount(gradient.m_NumAlphaKeys), times, out);
}
