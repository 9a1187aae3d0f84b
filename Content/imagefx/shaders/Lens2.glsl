#version 100
// Depth of field, pass 2: a separable blur of the foreground's radius along the offsets (in texels).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 step = _Offsets.xy * _MainTex_TexelSize.xy;
    vec4 sum = texture2D(_MainTex, uv) * 0.25;
    sum += (texture2D(_MainTex, uv + step) + texture2D(_MainTex, uv - step)) * 0.1875;
    sum += (texture2D(_MainTex, uv + step * 2.0) + texture2D(_MainTex, uv - step * 2.0)) * 0.125;
    sum += (texture2D(_MainTex, uv + step * 3.0) + texture2D(_MainTex, uv - step * 3.0)) * 0.0625;
    gl_FragColor = sum;
}
#endif
