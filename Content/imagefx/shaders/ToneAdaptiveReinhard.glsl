#version 100
// Tonemapping, pass 0: Reinhard against the adapted luminance.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/ToneCommon.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float luma = ToneLuma(color.rgb);
    float scaled = luma * _HdrParams.x / AdaptedLuminance();
    gl_FragColor = vec4(color.rgb * (scaled / (1.0 + scaled)) / luma, color.a);
}
#endif
