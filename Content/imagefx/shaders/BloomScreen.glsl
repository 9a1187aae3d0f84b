#version 100
// Bloom composite, pass 0: the glow screened over the image, its alpha kept.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 glow = texture2D(_MainTex, uv) * _Intensity;
    vec4 color = texture2D(_ColorBuffer, uv);
    gl_FragColor = vec4(1.0 - (1.0 - color.rgb) * (1.0 - clamp(glow.rgb, 0.0, 1.0)), color.a);
}
#endif
