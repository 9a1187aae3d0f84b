#version 100
// Mode 6, pass 0: the colour with its edge strength in alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 texel = _MainTex_TexelSize.xy;
    vec3 center = texture2D(_MainTex, uv).rgb;
    vec3 around = texture2D(_MainTex, uv + vec2(texel.x, 0.0)).rgb + texture2D(_MainTex, uv - vec2(texel.x, 0.0)).rgb +
                  texture2D(_MainTex, uv + vec2(0.0, texel.y)).rgb + texture2D(_MainTex, uv - vec2(0.0, texel.y)).rgb;
    float edge = clamp(dot(abs(around - center * 4.0), vec3(0.299, 0.587, 0.114)), 0.0, 1.0);
    gl_FragColor = vec4(center, edge);
}
#endif
