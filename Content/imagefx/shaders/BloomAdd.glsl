#version 100
// Bloom composite, pass 1: the glow added to the image (also high dynamic range), the image's alpha kept.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_ColorBuffer, uv);
    gl_FragColor = vec4(color.rgb + texture2D(_MainTex, uv).rgb * _Intensity, color.a);
}
#endif
