#version 100
// Layered depth of field, pass 6: the reduced copy, four taps a target texel apart.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 texel = _InvRenderTargetSize.xy * 0.25;
    gl_FragColor = (texture2D(_MainTex, uv + texel) + texture2D(_MainTex, uv - texel) + texture2D(_MainTex, uv + vec2(texel.x, -texel.y)) +
                    texture2D(_MainTex, uv + vec2(-texel.x, texel.y))) * 0.25;
}
#endif
