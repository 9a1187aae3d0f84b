#include "Runtime/core/math/Gradient.h"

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

// A time in 0..1 as a key time in 0..65535, rounded; NaN counts as 0.
int ScaleTime(float time)
{
    const float scaled = time * 65535.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 65535.0f)
        return 65535;
    return static_cast<int>(scaled);
}

int ClampToKeys(int time, const uint16_t* times, int count)
{
    if (time < times[0])
        return times[0];
    if (time > times[count - 1])
        return times[count - 1];
    return time;
}

uint8_t LerpByte(uint8_t a, uint8_t b, float f)
{
    return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * f + 0.5f);
}

// Index j of the first key at or after time (never 0 unless time sits on
// key 0) and the fraction of the way from key j - 1 to key j.
void FindBlendKeys(int time, const uint16_t* times, int count, int& j, float& fraction)
{
    j = 0;
    while (j < count - 1 && times[j] < time)
        ++j;
    if (j == 0)
    {
        j = 1;
        fraction = 0.0f;
        return;
    }
    const int span = times[j] - times[j - 1];
    fraction = span > 0 ? static_cast<float>(time - times[j - 1]) / static_cast<float>(span) : 1.0f;
}

int FindFixedKey(int time, const uint16_t* times, int count)
{
    for (int i = 0; i < count; ++i)
        if (times[i] >= time)
            return i;
    return count - 1;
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
    const int colorCount = UsableKeyCount(gradient.m_NumColorKeys);
    const int alphaCount = UsableKeyCount(gradient.m_NumAlphaKeys);
    for (int i = 0; i < 4; ++i)
    {
        const int scaled = ScaleTime(times[i]);
        ColorRGBA32 result = kWhite;
        if (colorCount >= 2)
        {
            const int t = ClampToKeys(scaled, gradient.m_ColorTimes, colorCount);
            int j;
            float f;
            FindBlendKeys(t, gradient.m_ColorTimes, colorCount, j, f);
            const ColorRGBA32& a = gradient.m_Keys[j - 1];
            const ColorRGBA32& b = gradient.m_Keys[j];
            result.r = LerpByte(a.r, b.r, f);
            result.g = LerpByte(a.g, b.g, f);
            result.b = LerpByte(a.b, b.b, f);
        }
        if (alphaCount >= 2)
        {
            const int t = ClampToKeys(scaled, gradient.m_AlphaTimes, alphaCount);
            int j;
            float f;
            FindBlendKeys(t, gradient.m_AlphaTimes, alphaCount, j, f);
            result.a = LerpByte(gradient.m_Keys[j - 1].a, gradient.m_Keys[j].a, f);
        }
        out[i] = result;
    }
}

void Gradient::EvaluateFixed4(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    const int colorCount = UsableKeyCount(gradient.m_NumColorKeys);
    const int alphaCount = UsableKeyCount(gradient.m_NumAlphaKeys);
    for (int i = 0; i < 4; ++i)
    {
        const int scaled = ScaleTime(times[i]);
        ColorRGBA32 result = kWhite;
        if (colorCount >= 2)
        {
            const ColorRGBA32& key = gradient.m_Keys[FindFixedKey(ClampToKeys(scaled, gradient.m_ColorTimes, colorCount), gradient.m_ColorTimes, colorCount)];
            result.r = key.r;
            result.g = key.g;
            result.b = key.b;
        }
        if (alphaCount >= 2)
            result.a = gradient.m_Keys[FindFixedKey(ClampToKeys(scaled, gradient.m_AlphaTimes, alphaCount), gradient.m_AlphaTimes, alphaCount)].a;
        out[i] = result;
    }
}
