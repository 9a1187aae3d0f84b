#version 100
// Layered depth of field, pass 11: where a sprite goes: bright pixels standing out from their neighbours, with their radius.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 around = (texture2D(_MainTex, uv + _InvRenderTargetSize.xy) + texture2D(_MainTex, uv - _InvRenderTargetSize.xy)) * 0.5;
    float luma = dot(color.rgb, vec3(0.22, 0.707, 0.071));
    float contrast = luma - dot(around.rgb, vec3(0.22, 0.707, 0.071));
    bool sprite = luma > _Threshold.y && contrast > _Threshold.x && color.a > 0.1;
    gl_FragColor = sprite ? vec4(color.rgb, color.a) : vec4(0.0);
}
#endif
