#include "Runtime/textures/Texture.h"

Vector4f GetTextureDecodeValues(int32_t usageMode, bool sRGBInLinear)
{
    switch (usageMode)
    {
        // Lightmap encodings: 2 (2^2.2 for sRGB data).
        case 1:
        case 7: return sRGBInLinear ? Vector4f(4.5947938f, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
        // RGBM: 5 (5^2.2 for sRGB data).
        case 2:
        case 5: return sRGBInLinear ? Vector4f(34.493244f, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
        case 4: return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}
