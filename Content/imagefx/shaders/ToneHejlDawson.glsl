#version 100
// Tonemapping, pass 8: the optimised Hejl-Dawson curve of the exposed colour.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec3 x = max(vec3(0.0), color.rgb * _ExposureAdjustment - 0.004);
    vec3 mapped = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
    gl_FragColor = vec4(mapped * mapped, color.a);
}
#endif
