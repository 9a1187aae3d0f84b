/*
 * Turns a position into a swirling vector by differentiating gradient noise analytically instead
 * of sampling neighbouring points. NoiseCurl makes three permuted copies of the position and hands
 * each to SampleFractalNoise, which sums octaves of the 1D, 2D or 3D noise picked by Sample. Each
 * noise function takes its cell and fraction from NoiseLatticeStep, hashes the cell's corners to
 * gradients through the permutation table and blends them with Fade and its derivative. Nothing is
 * kept between calls, so equal arguments give equal results.
 */
#include "Runtime/particles/modules/ParticleNoiseField.h"

#include <cmath>

namespace ParticleNoiseFieldTables
{
const int32_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,  37,  240,
    21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,
    237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111,
    229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,
    209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217,
    226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,
    223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,
    108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241,
    81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
    150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

const float kHalfSqrt2 = 0.70710677f;
const float kGradients2D[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {kHalfSqrt2, kHalfSqrt2}, {-kHalfSqrt2, kHalfSqrt2}, {kHalfSqrt2, -kHalfSqrt2}, {-kHalfSqrt2, -kHalfSqrt2}};
// Twelve distinct directions filled up to 16 by repeating entries 0, 1, 9 and 11, so that a hash
// picks one with & 15 instead of a modulo by 12.
const float kGradients3D[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                   {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

// The mask makes the lattice repeat every 256 cells and keeps sums such as Hash(i) + j + 1, which
// can pass 255, inside the table.
int32_t Hash(int32_t index) { return kPermutation[index & 255]; }

float Fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }
// Equals 30 t^2 (t - 1)^2. It is 0 at both ends of a cell, so the noise derivatives join without a
// jump where cells meet.
float FadeDerivative(float t) { return 30.0f * t * t * (t * (t - 2.0f) + 1.0f); }

NoiseDerivatives Sample(int dimensions, const float position[3], float frequency)
{
    if (dimensions == 1)
        return GradientNoise1D(position, frequency);
    if (dimensions == 2)
        return GradientNoise2D(position, frequency);
    return GradientNoise3D(position, frequency);
}
} // namespace ParticleNoiseFieldTables
using namespace ParticleNoiseFieldTables;

int32_t NoisePermutation(int32_t index) { return kPermutation[index & 255]; }

Vector3f NoiseGradient3D(int32_t hash)
{
    const float* g = kGradients3D[hash & 15];
    return Vector3f(g[0], g[1], g[2]);
}

Vector3f NoiseGradient2D(int32_t hash)
{
    const float* g = kGradients2D[hash & 7];
    return Vector3f(g[0], g[1], 0.0f);
}

void NoiseLatticeStep(float c, float frequency, int32_t& cell, float& fraction)
{
    const float x = c * frequency;
    // Only the cell modulo 256 matters; through a range-checked 64-bit
    // integer so that far-away or broken positions convert defined.
    const float kLimit = 4.6e18f;
    // Written as a negated comparison so that NaN takes this branch too; the limit lies below
    // 2^63, so the conversion that follows stays in range.
    if (!(std::fabs(x) < kLimit))
    {
        cell = 0;
        fraction = 0.0f;
        return;
    }
    // The conversion truncates toward zero, so negative values with a fraction need one step down
    // to become a floor: -0.25 gives 0, then -1, hence fraction 0.75 and cell 255. A tiny negative
    // x can round to a fraction of exactly 1, which reads the same corner as fraction 0 of the
    // next cell.
    int64_t whole = int64_t(x);
    if (float(whole) > x)
        --whole;
    fraction = x - float(whole);
    cell = int32_t(whole & 255);
}

NoiseDerivatives GradientNoise1D(const float position[3], float frequency)
{
    int32_t i;
    float t;
    NoiseLatticeStep(position[0], frequency, i, t);
    const float g0 = (Hash(i) & 1) == 0 ? 1.0f : -1.0f;
    const float g1 = (Hash(i + 1) & 1) == 0 ? 1.0f : -1.0f;
    const float c0 = g0 * t, c1 = g1 * (t - 1.0f);
    const float u = Fade(t), du = FadeDerivative(t);
    NoiseDerivatives result;
    // Product rule on c0 + u (c1 - c0), with frequency from the chain rule. With g0 = 1, g1 = -1
    // and t = 0.5, c0 and c1 are both 0.5 and u is 0.5, so the slope is 0: the top of a bump. d1
    // keeps its default 0.
    result.d0 = 2.0f * frequency * (g0 + u * (g1 - g0) + du * (c1 - c0));
    return result;
}

NoiseDerivatives GradientNoise2D(const float position[3], float frequency)
{
    int32_t i, j;
    float tx, ty;
    NoiseLatticeStep(position[0], frequency, i, tx);
    NoiseLatticeStep(position[1], frequency, j, ty);
    const float ux = Fade(tx), uy = Fade(ty), dux = FadeDerivative(tx), duy = FadeDerivative(ty);
    float gx[2][2], gy[2][2], c[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            const float* g = kGradients2D[Hash(Hash(i + a) + j + b) & 7];
            gx[a][b] = g[0];
            gy[a][b] = g[1];
            c[a][b] = g[0] * (tx - float(a)) + g[1] * (ty - float(b));
        }
    // The xy term of the bilinear blend of the corner values; both derivatives below need it.
    const float k = c[0][0] - c[1][0] - c[0][1] + c[1][1];
    // The corner gradients blended like the values, plus the change of the blend weights
    // themselves along x. Leaving out the dux term would give a field that is no longer the
    // derivative of one potential.
    const float dx = gx[0][0] + ux * (gx[1][0] - gx[0][0]) + uy * (gx[0][1] - gx[0][0]) + ux * uy * (gx[0][0] - gx[1][0] - gx[0][1] + gx[1][1]) +
                     dux * (c[1][0] - c[0][0] + uy * k);
    const float dy = gy[0][0] + ux * (gy[1][0] - gy[0][0]) + uy * (gy[0][1] - gy[0][0]) + ux * uy * (gy[0][0] - gy[1][0] - gy[0][1] + gy[1][1]) +
                     duy * (c[0][1] - c[0][0] + ux * k);
    const float kSqrt2 = 1.41421354f;
    NoiseDerivatives result;
    result.d0 = kSqrt2 * frequency * dx;
    result.d1 = kSqrt2 * frequency * dy;
    return result;
}

NoiseDerivatives GradientNoise3D(const float position[3], float frequency)
{
    int32_t cell[3];
    float t[3];
    for (int a = 0; a < 3; ++a)
        NoiseLatticeStep(position[a], frequency, cell[a], t[a]);
    const float u[3] = {Fade(t[0]), Fade(t[1]), Fade(t[2])};
    // Only x and y, because the derivative along the third coordinate is never asked for.
    const float du[2] = {FadeDerivative(t[0]), FadeDerivative(t[1])};
    // Per corner its blend weight, the weight's derivative along x and y
    // (the fade derivative left out) and the corner's value and gradient.
    float dx = 0.0f, dy = 0.0f, blendDx = 0.0f, blendDy = 0.0f;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
            {
                const float* g = kGradients3D[Hash(Hash(Hash(cell[0] + a) + cell[1] + b) + cell[2] + c) & 15];
                const float value = g[0] * (t[0] - float(a)) + g[1] * (t[1] - float(b)) + g[2] * (t[2] - float(c));
                const float wx = a ? u[0] : 1.0f - u[0];
                const float wy = b ? u[1] : 1.0f - u[1];
                const float wz = c ? u[2] : 1.0f - u[2];
                dx += wx * wy * wz * g[0];
                dy += wx * wy * wz * g[1];
                // Along x the weight is u or 1 - u, so its derivative is plus or minus the fade
                // derivative; that common factor is applied once after the loops.
                blendDx += (a ? 1.0f : -1.0f) * wy * wz * value;
                blendDy += wx * (b ? 1.0f : -1.0f) * wz * value;
            }
    NoiseDerivatives result;
    result.d0 = frequency * (dx + du[0] * blendDx);
    result.d1 = frequency * (dy + du[1] * blendDy);
    return result;
}

NoiseDerivatives SampleFractalNoise(int dimensions, const float position[3], float frequency, int32_t octaves, float octaveScale, float octaveMultiplier)
{
    NoiseDerivatives sum = Sample(dimensions, position, frequency);
    float amplitude = 1.0f, total = 1.0f;
    for (int32_t octave = 1; octave < octaves; ++octave)
    {
        // Each octave's derivatives already carry its own frequency, so only the amplitude weighs
        // them here. Three octaves at multiplier 0.5 weigh 1, 0.5 and 0.25 and are divided by
        // 1.75; an octave count of 1 or less leaves the first sample unchanged.
        frequency *= octaveScale;
        amplitude *= octaveMultiplier;
        total += amplitude;
        const NoiseDerivatives next = Sample(dimensions, position, frequency);
        sum.d0 += amplitude * next.d0;
        sum.d1 += amplitude * next.d1;
    }
    sum.d0 /= total;
    sum.d1 /= total;
    return sum;
}

Vector3f NoiseCurl(int dimensions, const float P[3], float s, float f, int32_t octaves, float octaveScale, float octaveMultiplier)
{
    // Each copy puts the two coordinates its potential is differentiated by first: z, y for a, x,
    // z for b and y, x for c. The offset of 100 on x sets b and c apart from a within the one
    // shared noise.
    float a[3] = {P[2], P[1], P[0]};
    float b[3] = {P[0] + 100.0f, P[2], P[1]};
    float c[3] = {P[1], P[0] + 100.0f, P[2]};
    // Used as an index, so dimensions has to be 1 to 3. In three dimensions the scroll moves the
    // coordinate that is not differentiated.
    const int scrolled = dimensions - 1;
    a[scrolled] += s;
    b[scrolled] += s;
    c[scrolled] += s;
    const NoiseDerivatives A = SampleFractalNoise(dimensions, a, f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives B = SampleFractalNoise(dimensions, b, f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives C = SampleFractalNoise(dimensions, c, f, octaves, octaveScale, octaveMultiplier);
    // With the orders above this is (dC/dy - dB/dz, dA/dz - dC/dx, dB/dx - dA/dy). A curl has no
    // divergence, so the field swirls without sources or sinks; swapping coordinates in a, b or c
    // without changing this line breaks that. In one dimension the d1 terms are 0.
    return Vector3f(C.d0 - B.d1, A.d0 - C.d1, B.d0 - A.d1);
}
