/*
 * Accumulates lighting into 27 coefficients, three channels of nine. Ambient light goes into the
 * constant term alone, while a directional light is projected onto all nine basis functions. The
 * Add methods sum into what is there, so sources can be combined in turn.
 */
#include "Runtime/core/math/SphericalHarmonicsL2.h"

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector3.h"

// sh has no initialiser, so a fresh object needs this before the first Add.
void SphericalHarmonicsL2::Clear()
{
    for (float& v : sh)
        v = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& o)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += o.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& o, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += o.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& c)
{
    GetCoefficient(0, 0) += c.r;
    GetCoefficient(1, 0) += c.g;
    GetCoefficient(2, 0) += c.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& dir, const ColorRGBAf& c)
{
    const float x = dir.x, y = dir.y, z = dir.z;
    // Basis functions evaluated at dir, and the cosine-lobe convolution that
    // turns radiance into irradiance, per coefficient.
    const float basis[kCoeffCount] = {
        0.282094806f,
        -0.488602519f * y,
        0.488602519f * z,
        -0.488602519f * x,
        1.09254849f * x * y,
        -1.09254849f * y * z,
        0.946174681f * (z * z - 0.333333343f),
        -1.09254849f * x * z,
        0.546274245f * (x * x - y * y)};
    // The signs of the linear terms match the basis table and cancel: unit light from +y adds
    // 0.4886 x 0.3257 x 2.9568, about 0.47, to coefficient 1.
    static const float kConvolution[kCoeffCount] = {
        0.282094777f, -0.325734973f, 0.325734973f, -0.325734973f,
        0.273137093f, -0.273137093f, 0.0788478926f, -0.273137093f, 0.136568546f};
    // 16 pi / 17 normalises the convolved lobe.
    const float kNormalisation = 2.95679307f;

    // Alpha takes no part.
    const float channels[kColorChannels] = {c.r * kNormalisation, c.g * kNormalisation, c.b * kNormalisation};
    for (int ch = 0; ch < kColorChannels; ++ch)
        for (int i = 0; i < kCoeffCount; ++i)
            GetCoefficient(ch, i) += channels[ch] * basis[i] * kConvolution[i];
}
