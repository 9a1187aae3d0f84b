#version 100
// Aberration, pass 1: green sampled nearer the centre, the more the further out.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 coords = (uv - 0.5) * 2.0;
    float coordDot = dot(coords, coords);
    vec2 shift = _MainTex_TexelSize.xy * _ChromaticAberration * 4.0 * coords * coordDot;
    vec4 color = texture2D(_MainTex, uv);
    color.g = texture2D(_MainTex, uv - shift).g;
    gl_FragColor = color;
}
#endif
