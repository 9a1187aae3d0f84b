#version 100
// Ambient obscurance, pass 1: seven taps along the axis, weighted down where
// the depth differs from the centre's.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ObscuranceCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 axis = _Axis.xy * _MainTex_TexelSize.xy * _BlurFilterDistance;
    highp float centreDepth = LinearEyeDepth(RawDepth(uv));
    highp float sum = 0.0;
    highp float weights = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec2 at = uv + axis * float(i);
        highp float depth = LinearEyeDepth(RawDepth(at));
        highp float w = (4.0 - abs(float(i))) * max(0.0, 1.0 - abs(depth - centreDepth) * 4.0 / max(centreDepth, 0.01));
        sum += texture2D(_MainTex, at).r * w;
        weights += w;
    }
    highp float ao = weights > 0.0 ? sum / weights : texture2D(_MainTex, uv).r;
    gl_FragColor = vec4(ao, ao, ao, 1.0);
}
#endif
