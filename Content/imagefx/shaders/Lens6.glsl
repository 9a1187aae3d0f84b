#version 100
// Depth of field, pass 6: the half-size copy: four taps, the widest radius kept.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 texel = _MainTex_TexelSize.xy * 0.5;
    vec4 a = texture2D(_MainTex, uv + texel), b = texture2D(_MainTex, uv - texel);
    vec4 c = texture2D(_MainTex, uv + vec2(texel.x, -texel.y)), d = texture2D(_MainTex, uv + vec2(-texel.x, texel.y));
    gl_FragColor = vec4((a.rgb + b.rgb + c.rgb + d.rgb) * 0.25, max(max(a.a, b.a), max(c.a, d.a)));
}
#endif
