// Writes the GLSL include of the effects' property names: one uniform a
// name, in the list's order (the texel size is the engine's own companion
// of "_MainTex" and is declared like the others).
#include <cstdio>
#include <cstring>

#include "Libraries/ImageEffects/ImageEffectNames.h"

int main()
{
    std::printf("// Generated from Libraries/ImageEffects/ImageEffectNames.h by imagefx_glsl_names: do not edit.\n");
    // One precision for both stages: a uniform both read must agree.
    std::printf("precision highp float;\n");
    // Volume samplers exist from GLSL ES 3.00 on: the one shader that reads
    // one is written for it, the others never see the name.
#define NORVA_IMAGE_EFFECT_UNIFORM(constant, name, type)                                                        \
    if (std::strstr(type, "sampler3D") != nullptr)                                                           \
        std::printf("#if __VERSION__ >= 300\nuniform %s %s;\n#endif\n", type, name);                            \
    else                                                                                                     \
        std::printf("uniform %s %s;\n", type, name);
    NORVA_IMAGE_EFFECT_PROPERTIES(NORVA_IMAGE_EFFECT_UNIFORM)
#undef NORVA_IMAGE_EFFECT_UNIFORM
    return 0;
}
