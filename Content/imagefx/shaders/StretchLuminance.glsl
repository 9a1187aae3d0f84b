#version 100
// Contrast stretch: the luminance, as the lowest (r) and highest (g) value so far.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    float luma = dot(texture2D(_MainTex, uv).rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(luma, luma, 0.0, 1.0);
}
#endif
