#version 300 es
// Colour lookup, pass 1 (linear space): looked up in gamma space, then back to linear.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex300.glsl"
#ifdef FRAGMENT
in highp vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 color = texture(_MainTex, uv);
    vec3 gamma = pow(clamp(color.rgb, 0.0, 1.0), vec3(1.0 / 2.2));
    fragColor = vec4(pow(texture(_ClutTex, gamma * _Scale + _Offset).rgb, vec3(2.2)), color.a);
}
#endif
