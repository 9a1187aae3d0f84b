#version 100
// Tonemapping, pass 5: the filmic curve with its white point at 11.2.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec3 Filmic(vec3 x) { return ((x * (0.15 * x + 0.05) + 0.004) / (x * (0.15 * x + 0.5) + 0.06)) - 0.0667; }
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec3 white = Filmic(vec3(11.2));
    gl_FragColor = vec4(clamp(Filmic(color.rgb * _ExposureAdjustment * 2.0) / white, 0.0, 1.0), color.a);
}
#endif
