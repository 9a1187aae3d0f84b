#version 100
// Tonemapping, pass 7: photographic, one minus the exponential of the exposed colour.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = vec4(1.0 - exp2(-_ExposureAdjustment * color.rgb), color.a);
}
#endif
