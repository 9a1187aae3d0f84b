#version 100
// Depth of field, pass 12: the blurred half-size image over the sharp one by
// each pixel's own radius (a sharp pixel stays as it is).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 sharp = texture2D(_MainTex, uv);
    vec4 blurred = texture2D(_LowRez, uv);
    gl_FragColor = vec4(mix(sharp.rgb, blurred.rgb, clamp(sharp.a * 2.0, 0.0, 1.0)), 1.0);
}
#endif
