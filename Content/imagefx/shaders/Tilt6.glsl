#version 100
// Tilt shift, pass 6: the reduced blur laid over the image by the tilt
// band's weight.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/TiltCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = mix(color, texture2D(_MainTexBlurred, uv), TiltWeight(false));
}
#endif
