#version 100
// Flare edge mask without a texture: fades towards the borders by the mask amount.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 d = abs(uv - 0.5) * 2.0;
    float edge = clamp((1.0 - max(d.x, d.y)) * 8.0, 0.0, 1.0);
    gl_FragColor = texture2D(_MainTex, uv) * mix(1.0, edge, _MaskAmount);
}
#endif
