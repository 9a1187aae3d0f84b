#version 100
// Crease shading, the blur: seven taps along the offset vector.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 sum = texture2D(_MainTex, uv) * 0.25;
    sum += (texture2D(_MainTex, uv + _Offsets.xy) + texture2D(_MainTex, uv - _Offsets.xy)) * 0.1875;
    sum += (texture2D(_MainTex, uv + _Offsets.xy * 2.0) + texture2D(_MainTex, uv - _Offsets.xy * 2.0)) * 0.125;
    sum += (texture2D(_MainTex, uv + _Offsets.xy * 3.0) + texture2D(_MainTex, uv - _Offsets.xy * 3.0)) * 0.0625;
    gl_FragColor = sum;
}
#endif
