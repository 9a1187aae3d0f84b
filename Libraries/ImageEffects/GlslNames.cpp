// Writes the GLSL include of the effects' property names: one uniform a
// name, in the list's order (the texel size is the engine's own companion
// of "_MainTex" and is declared like the others).
#include <cstdio>

#include "Libraries/ImageEffects/ImageEffectNames.h"

int main()
{
    std::printf("// Generated from Libraries/ImageEffects/ImageEffectNames.h by imagefx_glsl_names: do not edit.\n");
    // One precision for both stages: a uniform both read must agree.
    std::printf("precision highp float;\n");
#define NORVA_IMAGE_EFFECT_UNIFORM(constant, name, type) std::printf("uniform %s %s;\n", type, name);
    NORVA_IMAGE_EFFECT_PROPERTIES(NORVA_IMAGE_EFFECT_UNIFORM)
#undef NORVA_IMAGE_EFFECT_UNIFORM
    return 0;
}
