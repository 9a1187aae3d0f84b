#pragma once
// The material property names the effects and their shaders share. The list
// is the one source of both: the effects set values under these names, and
// the GLSL include every effect shader starts with (imagefx_glsl_names
// writes it, Content/imagefx/shaders/ImageEffectNames.glsl) declares one
// uniform a name, so a shader reading a name the effects never set fails to
// compile when the content is built.
//
// X(constant, property name, GLSL type)
#define NORVA_IMAGE_EFFECT_PROPERTIES(X)                                              \
    /* shared: the source, and the parameter vector of the separable blurs */        \
    X(kMainTex, "_MainTex", "sampler2D")                                             \
    X(kMainTexTexelSize, "_MainTex_TexelSize", "vec4")                               \
    X(kParameter, "_Parameter", "vec4")                                              \
    X(kOffsets, "_Offsets", "vec4")                                                  \
    X(kIntensity, "_Intensity", "float")                                             \
    /* antialiasing: the mode-1 edge values and the mode-4 values */                 \
    X(kEdgeThresholdMin, "_EdgeThresholdMin", "float")                               \
    X(kEdgeThreshold, "_EdgeThreshold", "float")                                     \
    X(kEdgeSharpness, "_EdgeSharpness", "float")                                     \
    X(kOffsetScale, "_OffsetScale", "float")                                         \
    X(kBlurRadius, "_BlurRadius", "float")                                           \
    /* screen overlay */                                                             \
    X(kUvTransform, "_UV_Transform", "vec4")                                         \
    X(kOverlay, "_Overlay", "sampler2D")                                             \
    /* vignette and chromatic aberration */                                          \
    X(kVignetteBlur, "_Blur", "float")                                               \
    X(kVignetteTex, "_VignetteTex", "sampler2D")                                     \
    X(kChromaticAberration, "_ChromaticAberration", "float")                         \
    X(kAxialAberration, "_AxialAberration", "float")                                 \
    X(kBlurDistance, "_BlurDistance", "vec4")                                        \
    X(kLuminance, "_Luminance", "float")                                             \
    /* displacement */                                                               \
    X(kStrength, "_Strength", "vec4")                                                \
    X(kRotationMatrix, "_RotationMatrix", "mat4")                                    \
    X(kCenterRadius, "_CenterRadius", "vec4")                                        \
    X(kAngle, "_Angle", "float")                                                     \
    /* grey ramp and accumulation */                                                 \
    X(kRampTex, "_RampTex", "sampler2D")                                             \
    X(kRampOffset, "_RampOffset", "float")                                           \
    X(kAccumOrig, "_AccumOrig", "float")

namespace ImageEffects::PropertyNames
{
#define NORVA_IMAGE_EFFECT_NAME(constant, name, type) inline constexpr const char constant[] = name;
NORVA_IMAGE_EFFECT_PROPERTIES(NORVA_IMAGE_EFFECT_NAME)
#undef NORVA_IMAGE_EFFECT_NAME
} // namespace ImageEffects::PropertyNames
