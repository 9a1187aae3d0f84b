#version 100
// Vignette blur: five samples along the offsets, in texture units.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 offset = _Offsets.xy;
    vec4 sum = texture2D(_MainTex, uv) * 0.4;
    sum += (texture2D(_MainTex, uv + offset) + texture2D(_MainTex, uv - offset)) * 0.2;
    sum += (texture2D(_MainTex, uv + offset * 2.0) + texture2D(_MainTex, uv - offset * 2.0)) * 0.1;
    gl_FragColor = sum;
}
#endif
