#version 100
// Tonemapping, pass 10: Reinhard against the adapted luminance with a white point (w is its square).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/ToneCommon.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float luma = ToneLuma(color.rgb);
    float scaled = luma * _HdrParams.x / AdaptedLuminance();
    float mapped = scaled * (1.0 + scaled / _HdrParams.w) / (1.0 + scaled);
    gl_FragColor = vec4(color.rgb * mapped / luma, color.a);
}
#endif
