#version 100
// Bloom (optimized), pass 0: the bloom texture added at the strength (parameter w), the image's alpha kept.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = vec4(color.rgb + texture2D(_Bloom, uv).rgb * _Parameter.w, color.a);
}
#endif
