#pragma once
// The turbulence field of the noise module: fractal gradient noise in one,
// two or three dimensions, of which only the two partial derivatives the
// curl needs are computed, and the curl of three such potentials. Pure
// functions over constant tables: safe on any number of threads.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"

// The partial derivatives of a noise potential along its sample position's
// first and second coordinates.
struct NoiseDerivatives
{
    float d0 = 0.0f;
    float d1 = 0.0f;
};

// The lattice permutation (the 256 entries stored twice; index 0..511).
int32_t NoisePermutation(int32_t index);
// The gradient of the three-dimensional lattice for a corner hash.
Vector3f NoiseGradient3D(int32_t hash);
// The gradient of the two-dimensional lattice for a corner hash (z 0).
Vector3f NoiseGradient2D(int32_t hash);

// The lattice cell (0..255) and the fraction in it of coordinate c scaled by
// frequency. Infinite, NaN and too large scaled values fall on cell 0 with
// fraction 0 instead of an undefined conversion.
void NoiseLatticeStep(float c, float frequency, int32_t& cell, float& fraction);

NoiseDerivatives GradientNoise1D(const float position[3], float frequency);
NoiseDerivatives GradientNoise2D(const float position[3], float frequency);
NoiseDerivatives GradientNoise3D(const float position[3], float frequency);
// Octaves summed at rising frequency and falling amplitude, divided by the
// amplitude sum; dimensions 1 to 3.
NoiseDerivatives SampleFractalNoise(int dimensions, const float position[3], float frequency, int32_t octaves, float octaveScale, float octaveMultiplier);
// The curl of the potentials sampled at permuted coordinates of P, scrolled
// by s along the dimension's last coordinate.
Vector3f NoiseCurl(int dimensions, const float P[3], float s, float f, int32_t octaves, float octaveScale, float octaveMultiplier);
