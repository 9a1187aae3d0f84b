#pragma once

struct ColorRGBAf;
struct Vector3f;

// Second-order spherical harmonics: nine coefficients per colour channel,
// stored channel by channel (red 0 to 8, then green, then blue).
class SphericalHarmonicsL2
{
public:
    enum { kCoeffCount = 9, kColorChannels = 3, kFloatCount = kCoeffCount * kColorChannels };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int coefficient) { return sh[channel * kCoeffCount + coefficient]; }
    float GetCoefficient(int channel, int coefficient) const { return sh[channel * kCoeffCount + coefficient]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& o);
    void AddWeighted(const SphericalHarmonicsL2& o, float weight);
    void AddAmbient(const ColorRGBAf& c);
    // Adds the irradiance of a directional light shining from dir (a unit vector).
    void AddDirectionalLight(const Vector3f& dir, const ColorRGBAf& c);
};
