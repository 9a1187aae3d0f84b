#version 100
// Ambient occlusion, pass 3: five taps of the occlusion along the texel
// offset, weighted by how alike the depth and normal are to the centre's.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/OcclusionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec3 centreNormal;
    highp float centreDepth = DecodeNormalDepth(texture2D(_CameraDepthNormalsTexture, uv), centreNormal);
    highp float sum = 0.0;
    highp float weights = 0.0;
    for (int i = -2; i <= 2; ++i)
    {
        highp vec2 at = uv + _TexelOffsetScale.xy * float(i);
        highp vec3 normal;
        highp float depth = DecodeNormalDepth(texture2D(_CameraDepthNormalsTexture, at), normal);
        highp float w = (3.0 - abs(float(i))) * clamp(dot(normal, centreNormal), 0.0, 1.0) *
                        max(0.0, 1.0 - abs(depth - centreDepth) * 8.0 / max(centreDepth, 0.001));
        sum += texture2D(_SSAO, at).r * w;
        weights += w;
    }
    highp float ao = weights > 0.0 ? sum / weights : texture2D(_SSAO, uv).r;
    gl_FragColor = vec4(ao);
}
#endif
