#version 300 es
// Colour lookup, pass 0 (gamma space): the colour looked up in the volume, its texel centres spanned.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex300.glsl"
#ifdef FRAGMENT
in highp vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 color = texture(_MainTex, uv);
    fragColor = vec4(texture(_ClutTex, clamp(color.rgb, 0.0, 1.0) * _Scale + _Offset).rgb, color.a);
}
#endif
