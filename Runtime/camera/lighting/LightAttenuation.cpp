#include "Runtime/camera/lighting/LightAttenuation.h"

namespace
{
// One single-precision step above 0.64.
const float kFadeStart = 0.64000005f;
} // namespace

float LightAttenuation(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < kFadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * ((x - kFadeStart) / -0.35999995f + 1.0f);
}

Vector4f LightAttenuation4(const Vector4f& r2, const Vector4f& d2)
{
    // A zero range gives no light rather than a division by zero.
    auto one = [](float range, float distance) { return range > 0.0f ? 1.0f / (1.0f + 25.0f * distance / range) : 0.0f; };
    return Vector4f(one(r2.x, d2.x), one(r2.y, d2.y), one(r2.z, d2.z), one(r2.w, d2.w));
}

float GetLightImportanceBias(int renderMode)
{
    if (renderMode == kLightRenderImportant)
        return 1000.0f;
    if (renderMode == kLightRenderNotImportant)
        return -1000.0f;
    return 0.0f;
}
