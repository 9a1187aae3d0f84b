#version 100
// Tonemapping, pass 6: Reinhard of the exposed luminance.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/ToneCommon.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float luma = ToneLuma(color.rgb) * _ExposureAdjustment;
    gl_FragColor = vec4(color.rgb * _ExposureAdjustment / (1.0 + luma), color.a);
}
#endif
