#pragma once
// The splash logo's tints and texture rectangle, set when the texture-upload
// module starts: the splash sequence copies one tint into the current logo
// tint at each logo step and overwrites the rectangle with the logo's.
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector4.h"

class StaticVertexFormat;

extern ColorRGBAf gSplashWhiteLogoTint;
extern ColorRGBAf gSplashDarkLogoTint;
// x, y, width, height of the logo in its texture, over the texture's size.
extern Vector4f gSplashLogoTextureRect;
// The upload module's vertex format: position, colour and first texture
// coordinate (channel mask 13).
extern StaticVertexFormat gUploadVertexFormat;
