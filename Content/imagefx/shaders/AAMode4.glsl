#version 100
// Mode 4, pass 0: the pixel blurred along its edge, by the normal the luminance gives.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/EdgeNormal.glsl"
void main()
{
    vec2 offset = clamp(EdgeNormal(), vec2(-1.0), vec2(1.0)) * _MainTex_TexelSize.xy;
    vec4 sum = texture2D(_MainTex, uv);
    sum += texture2D(_MainTex, uv + offset * 0.5);
    sum += texture2D(_MainTex, uv - offset * 0.5);
    sum += texture2D(_MainTex, uv + offset);
    sum += texture2D(_MainTex, uv - offset);
    gl_FragColor = sum * 0.2;
}
#endif
