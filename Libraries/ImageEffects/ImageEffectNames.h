/*
 * Holds one X-macro list and expands it into C++ string constants, while the GLSL generator
 * expands the same rows into printf calls. The list produces nothing until a macro taking three
 * arguments is passed as X, so a new row reaches both outputs without further edits. The constants
 * use a row's first two arguments, and the generator uses the last two. The generator also
 * searches the type text for "sampler3D" to put that uniform behind a version guard, so the
 * spelling of a type matters. Rows are joined by backslashes, so notes between them must be block
 * comments: a line comment would swallow every row after it.
 */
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
    X(kAccumOrig, "_AccumOrig", "float")                                            \
    /* bloom family: threshold (also the contrast enhance threshold, whose  */    \
    /* float rides in x: a uniform has one type), streaks, composite, flares */   \
    X(kThreshold, "_Threshold", "vec4")                                              \
    X(kTintColor, "_TintColor", "vec4")                                              \
    X(kSaturation, "_Saturation", "float")                                           \
    X(kStretchWidth, "_StretchWidth", "float")                                       \
    X(kColorBuffer, "_ColorBuffer", "sampler2D")                                     \
    X(kBloomTex, "_Bloom", "sampler2D")                                              \
    X(kAlphaWeight, "_AlphaWeight", "float")                                         \
    X(kMaskAmount, "_MaskAmount", "float")                                           \
    X(kFlareColorA, "_FlareColorA", "vec4")                                          \
    X(kFlareColorB, "_FlareColorB", "vec4")                                          \
    X(kFlareColorC, "_FlareColorC", "vec4")                                          \
    X(kFlareColorD, "_FlareColorD", "vec4")                                          \
    /* colour correction: curves, selective colour, lookup, ramp */                  \
    X(kCurveTex, "_CurveTex", "sampler2D")                                           \
    X(kDepthCurveTex, "_DepthCurveTex", "sampler2D")                                 \
    X(kDepthBlendTex, "_DepthBlendTex", "sampler2D")                                 \
    X(kSelectColor, "_SelectColor", "vec4")                                          \
    X(kTargetColor, "_TargetColor", "vec4")                                          \
    X(kLookupScale, "_Scale", "float")                                               \
    X(kLookupOffset, "_Offset", "float")                                             \
    X(kClutTex, "_ClutTex", "highp sampler3D")                                       \
    /* contrast: the blurred copy, the adapted and current luminance */              \
    X(kBlurredTex, "_MainTexBlurred", "sampler2D")                                   \
    X(kAdaptTex, "_AdaptTex", "sampler2D")                                           \
    X(kCurTex, "_CurTex", "sampler2D")                                               \
    X(kAdaptParams, "_AdaptParams", "vec4")                                          \
    /* tonemapping */                                                                \
    X(kExposureAdjustment, "_ExposureAdjustment", "float")                           \
    X(kRangeScale, "_RangeScale", "float")                                           \
    X(kToneCurve, "_Curve", "sampler2D")                                             \
    X(kAdaptionSpeed, "_AdaptionSpeed", "float")                                     \
    X(kHdrParams, "_HdrParams", "vec4")                                              \
    X(kSmallTex, "_SmallTex", "sampler2D")                                           \
    /* noise: grain tiles and scratches */                                           \
    X(kNoiseTex, "_NoiseTex", "sampler2D")                                           \
    X(kNoiseTilingPerChannel, "_NoiseTilingPerChannel", "vec4")                      \
    X(kNoisePerChannel, "_NoisePerChannel", "vec4")                                  \
    X(kMidGrey, "_MidGrey", "vec4")                                                  \
    X(kNoiseAmount, "_NoiseAmount", "vec4")                                          \
    X(kGrainTex, "_GrainTex", "sampler2D")                                           \
    X(kScratchTex, "_ScratchTex", "sampler2D")                                       \
    X(kGrainOffsetScale, "_GrainOffsetScale", "vec4")                                \
    X(kScratchOffsetScale, "_ScratchOffsetScale", "vec4")                            \
    X(kNoiseIntensity, "_NoiseIntensity", "vec4")                                    \
    /* depth effects: fog (frustum corners, camera, height, distance, scene fog) */  \
    X(kFrustumCornersWS, "_FrustumCornersWS", "mat4")                                \
    X(kCameraWS, "_CameraWS", "vec4")                                                \
    X(kHeightParams, "_HeightParams", "vec4")                                        \
    X(kDistanceParams, "_DistanceParams", "vec4")                                    \
    X(kSceneFogParams, "_SceneFogParams", "vec4")                                    \
    X(kSceneFogMode, "_SceneFogMode", "vec4")                                        \
    /* edge detection */                                                             \
    X(kSensitivity, "_Sensitivity", "vec4")                                          \
    X(kBgFade, "_BgFade", "float")                                                   \
    X(kSampleDistance, "_SampleDistance", "float")                                   \
    X(kBgColor, "_BgColor", "vec4")                                                  \
    X(kExponent, "_Exponent", "float")                                               \
    X(kLumThreshold, "_LumThreshold", "float")                                       \
    /* ambient obscurance and occlusion */                                           \
    X(kProjInfo, "_ProjInfo", "vec4")                                                \
    X(kProjectionInv, "_ProjectionInv", "mat4")                                      \
    X(kRandomTexture, "_RandomTexture", "sampler2D")                                 \
    X(kRadius, "_Radius", "float")                                                   \
    X(kRadius2, "_Radius2", "float")                                                 \
    X(kBlurFilterDistance, "_BlurFilterDistance", "float")                           \
    X(kAxis, "_Axis", "vec4")                                                        \
    X(kAOTex, "_AOTex", "sampler2D")                                                 \
    X(kFarCorner, "_FarCorner", "vec4")                                              \
    X(kNoiseScale, "_NoiseScale", "vec4")                                            \
    X(kOcclusionParams, "_Params", "vec4")                                           \
    X(kTexelOffsetScale, "_TexelOffsetScale", "vec4")                                \
    X(kSSAOTex, "_SSAO", "sampler2D")                                                \
    /* sun shafts */                                                                 \
    X(kBlurRadius4, "_BlurRadius4", "vec4")                                          \
    X(kSunPosition, "_SunPosition", "vec4")                                          \
    X(kSunThreshold, "_SunThreshold", "vec4")                                        \
    X(kSunColor, "_SunColor", "vec4")                                                \
    X(kSkybox, "_Skybox", "sampler2D")                                               \
    /* crease shading: the sharp and the blurred depth */                            \
    X(kHrDepthTex, "_HrDepthTex", "sampler2D")                                       \
    X(kLrDepthTex, "_LrDepthTex", "sampler2D")                                       \
    /* camera motion blur */                                                         \
    X(kInvViewProj, "_InvViewProj", "mat4")                                          \
    X(kPrevViewProj, "_PrevViewProj", "mat4")                                        \
    X(kToPrevViewProjCombined, "_ToPrevViewProjCombined", "mat4")                    \
    X(kMaxVelocity, "_MaxVelocity", "float")                                         \
    X(kMaxRadius, "_MaxRadiusOrKInPaper", "float")                                   \
    X(kMinVelocity, "_MinVelocity", "float")                                         \
    X(kVelocityScale, "_VelocityScale", "float")                                     \
    X(kJitter, "_Jitter", "float")                                                   \
    X(kVelTex, "_VelTex", "sampler2D")                                               \
    X(kNeighbourMaxTex, "_NeighbourMaxTex", "sampler2D")                             \
    X(kTileTexDebug, "_TileTexDebug", "sampler2D")                                   \
    X(kBlurDirectionPixels, "_BlurDirectionPixels", "vec4")                          \
    X(kDisplayVelocityScale, "_DisplayVelocityScale", "float")                       \
    X(kSoftZDistance, "_SoftZDistance", "float")                                     \
    /* depth of field and tilt shift */                                              \
    X(kCurveParams, "_CurveParams", "vec4")                                          \
    X(kFgOverlap, "_FgOverlap", "sampler2D")                                         \
    X(kLowRez, "_LowRez", "sampler2D")                                               \
    X(kBlurredColor, "_BlurredColor", "sampler2D")                                   \
    X(kSpawnThreshold, "_SpawnHeuristic", "float")                                   \
    X(kScatterParams, "_BokehParams", "vec4")                                        \
    X(kFgMask, "_FgCocMask", "sampler2D")                                            \
    X(kScreen, "_Screen", "vec4")                                                    \
    X(kBlurSize, "_BlurSize", "float")                                               \
    X(kBlurArea, "_BlurArea", "float")                                               \
    /* layered depth of field: taps, sprites */                                      \
    X(kInvRenderTargetSize, "_InvRenderTargetSize", "vec4")                          \
    X(kTapHigh, "_TapHigh", "sampler2D")                                             \
    X(kTapLow, "_TapLow", "sampler2D")                                               \
    X(kTapMedium, "_TapMedium", "sampler2D")                                         \
    X(kTapLowBackground, "_TapLowBackground", "sampler2D")                           \
    X(kTapLowForeground, "_TapLowForeground", "sampler2D")                           \
    X(kSource, "_Source", "highp sampler2D")                                         \
    X(kSpriteScale, "_SpriteScale", "vec4")                                          \
    X(kForegroundBlurExtrude, "_ForegroundBlurExtrude", "float")

namespace ImageEffects::PropertyNames
{
// Turns one row into one named array and drops the type: X(kVignetteBlur, "_Blur", "float")
// becomes kVignetteBlur[] = "_Blur". The C++ constant may therefore differ from the shader's name,
// and only the string has to match the uniform. Being inline, each array is a single object
// however many source files include the header, with no separate definition needed. The semicolon
// belongs inside the macro because the list puts nothing but white space between its rows.
#define NORVA_IMAGE_EFFECT_NAME(constant, name, type) inline constexpr const char constant[] = name;
// Defines the constants in list order, inside this namespace so that short names such as kRadius
// or kSource don't clash with others. Two rows with the same constant stop the compile here as a
// redefinition. Two rows with different constants but the same property string pass here, yet the
// generator would then write that uniform twice, so a name shared by several effects needs a
// single row with a single type. The helper macro is dropped right after this use, while the list
// macro stays defined because the generator expands it after including this header.
NORVA_IMAGE_EFFECT_PROPERTIES(NORVA_IMAGE_EFFECT_NAME)
#undef NORVA_IMAGE_EFFECT_NAME
} // namespace ImageEffects::PropertyNames
