#version 100
// Bloom (optimized), pass 1: four filtered samples a texel out (a 4 x 4 block
// at a quarter of the size) averaged, less the threshold (parameter z).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 texel = _MainTex_TexelSize.xy;
    vec4 color = 0.25 * (texture2D(_MainTex, uv + texel) + texture2D(_MainTex, uv - texel) + texture2D(_MainTex, uv + vec2(texel.x, -texel.y)) +
                         texture2D(_MainTex, uv + vec2(-texel.x, texel.y)));
    gl_FragColor = max(color - _Parameter.z, 0.0);
}
#endif
