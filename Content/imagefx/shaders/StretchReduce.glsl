#version 100
// Contrast stretch: 2:1 reduction keeping the lowest (r) and highest (g) of four samples.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 texel = _MainTex_TexelSize.xy * 0.5;
    vec4 a = texture2D(_MainTex, uv + texel), b = texture2D(_MainTex, uv - texel);
    vec4 c = texture2D(_MainTex, uv + vec2(texel.x, -texel.y)), d = texture2D(_MainTex, uv + vec2(-texel.x, texel.y));
    gl_FragColor = vec4(min(min(a.r, b.r), min(c.r, d.r)), max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
}
#endif
