#version 100
// Colour ramp: each channel looked up in its own channel of the ramp.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float r = texture2D(_RampTex, vec2(color.r, 0.5)).r;
    float g = texture2D(_RampTex, vec2(color.g, 0.5)).g;
    float b = texture2D(_RampTex, vec2(color.b, 0.5)).b;
    gl_FragColor = vec4(r, g, b, color.a);
}
#endif
