#version 100
// Bloom and flares threshold: above the cut (x), stretched (y), weighted by alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 cut = max(color - _Threshold.x, 0.0) * _Threshold.y;
    gl_FragColor = cut * mix(1.0, color.a, _AlphaWeight);
}
#endif
