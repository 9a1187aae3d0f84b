#pragma once
// The falloff every light and the built-in attenuation texture share, and
// the importance bias of a light's render mode.
#include "Runtime/core/math/Vector4.h"

// x = squared distance / squared range: 1 / (1 + 25x), faded linearly to 0
// between 0.64 and 1, 0 beyond.
float LightAttenuation(float x);
// 1 / (1 + 25 d^2 / r^2) for four lights at once, without the fade.
Vector4f LightAttenuation4(const Vector4f& squaredRanges, const Vector4f& squaredDistances);

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};
float GetLightImportanceBias(int renderMode);
