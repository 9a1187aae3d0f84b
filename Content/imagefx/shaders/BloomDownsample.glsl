#version 100
// Bloom: 2:1 downsampling, four samples a texel apart averaged.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 texel = _MainTex_TexelSize.xy * 0.5;
    gl_FragColor = 0.25 * (texture2D(_MainTex, uv + texel) + texture2D(_MainTex, uv - texel) + texture2D(_MainTex, uv + vec2(texel.x, -texel.y)) +
                           texture2D(_MainTex, uv + vec2(-texel.x, texel.y)));
}
#endif
