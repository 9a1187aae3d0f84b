#version 100
// Crease shading, the composite: where the sharp depth lies behind its
// blurred surroundings (a fold into the scene) the image darkens, where it
// stands in front (an outer edge) it lightens; the difference is measured in
// eye units.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    highp float sharp = texture2D(_HrDepthTex, uv).r;
    highp float blurred = texture2D(_LrDepthTex, uv).r;
    // Differences within a step of the 8-bit depth copies are its rounding,
    // not a crease.
    highp float step = 1.5 / 255.0;
    highp float difference = sign(sharp - blurred) * max(abs(sharp - blurred) - step, 0.0) * _ProjectionParams.z;
    gl_FragColor = vec4(color.rgb * clamp(1.0 - difference * _Intensity, 0.0, 2.0), color.a);
}
#endif
