#version 100
// Mode 5: supersampling: the pixel averaged with four diagonal samples a texel apart.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 texel = _MainTex_TexelSize.xy;
    vec4 sum = texture2D(_MainTex, uv) * 2.0;
    sum += texture2D(_MainTex, uv + vec2(-0.75, -0.75) * texel);
    sum += texture2D(_MainTex, uv + vec2(0.75, -0.75) * texel);
    sum += texture2D(_MainTex, uv + vec2(-0.75, 0.75) * texel);
    sum += texture2D(_MainTex, uv + vec2(0.75, 0.75) * texel);
    gl_FragColor = sum / 6.0;
}
#endif
