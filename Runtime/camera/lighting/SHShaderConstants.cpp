#include "Runtime/camera/lighting/SHShaderConstants.h"

#include "Runtime/core/math/SphericalHarmonicsL2.h"

void SetSHShaderConstants(const SphericalHarmonicsL2& sh, Vector4f out[kSHShaderConstantCount])
{
    for (int c = 0; c < 3; ++c)
    {
        const float* s = sh.sh + c * SphericalHarmonicsL2::kCoeffCount;
        // The z^2 term is split: its constant part joins the ambient term.
        out[c] = Vector4f(s[3], s[1], s[2], s[0] - s[6]);
        out[3 + c] = Vector4f(s[4], s[5], 3.0f * s[6], s[7]);
    }
    out[6] = Vector4f(sh.sh[8], sh.sh[17], sh.sh[26], 1.0f);
}
