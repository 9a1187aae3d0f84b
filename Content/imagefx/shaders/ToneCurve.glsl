#version 100
// Tonemapping, pass 4: the luminance through the baked curve.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/ToneCommon.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float luma = ToneLuma(color.rgb);
    float mapped = texture2D(_Curve, vec2(clamp(luma * _RangeScale, 0.0, 1.0), 0.5)).r;
    gl_FragColor = vec4(color.rgb * mapped / luma, color.a);
}
#endif
