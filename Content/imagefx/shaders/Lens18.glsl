#version 100
// Depth of field, pass 18 (the finer quality): the blurred half-size image over the sharp one by each pixel's radius.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 sharp = texture2D(_MainTex, uv);
    highp vec2 texel = _MainTex_TexelSize.xy;
    vec4 blurred = (texture2D(_LowRez, uv) * 2.0 + texture2D(_LowRez, uv + texel) + texture2D(_LowRez, uv - texel)) * 0.25;
    gl_FragColor = vec4(mix(sharp.rgb, blurred.rgb, clamp(sharp.a * 2.0, 0.0, 1.0)), 1.0);
}
#endif
