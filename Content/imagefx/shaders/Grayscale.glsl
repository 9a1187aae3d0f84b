#version 100
// Grayscale: the luminance, shifted by the ramp offset, looked up in the ramp; the alpha kept.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 original = texture2D(_MainTex, uv);
    float luma = dot(original.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec4 grey = texture2D(_RampTex, vec2(luma + _RampOffset, 0.5));
    gl_FragColor = vec4(grey.rgb, original.a);
}
#endif
