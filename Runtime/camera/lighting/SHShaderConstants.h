#pragma once
// Second-order spherical harmonics as the seven shader vectors
// "norva_SHAr", "norva_SHAg", "norva_SHAb", "norva_SHBr", "norva_SHBg",
// "norva_SHBb" and "norva_SHC" (built-in vector parameters, in this order).
#include "Runtime/core/math/Vector4.h"

class SphericalHarmonicsL2;

enum { kSHShaderConstantCount = 7 };

void SetSHShaderConstants(const SphericalHarmonicsL2& sh, Vector4f out[kSHShaderConstantCount]);
