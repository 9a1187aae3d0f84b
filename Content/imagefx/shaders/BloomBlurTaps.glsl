#version 100
// Bloom blur: seven weighted samples along the offset vector (image units).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 step = _Offsets.xy;
    vec4 sum = texture2D(_MainTex, uv) * 0.324;
    sum += (texture2D(_MainTex, uv + step) + texture2D(_MainTex, uv - step)) * 0.232;
    sum += (texture2D(_MainTex, uv + step * 2.0) + texture2D(_MainTex, uv - step * 2.0)) * 0.0855;
    sum += (texture2D(_MainTex, uv + step * 3.0) + texture2D(_MainTex, uv - step * 3.0)) * 0.0205;
    gl_FragColor = sum;
}
#endif
