#version 100
// Edge detection, pass 1: depth and normals across the two diagonals.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 s = EdgeStep();
    highp vec4 a = texture2D(_CameraDepthNormalsTexture, uv + s);
    highp vec4 b = texture2D(_CameraDepthNormalsTexture, uv - s);
    highp vec4 c = texture2D(_CameraDepthNormalsTexture, uv + vec2(-s.x, s.y));
    highp vec4 d = texture2D(_CameraDepthNormalsTexture, uv + vec2(s.x, -s.y));
    gl_FragColor = EdgeColor(SameSurface(a, b) * SameSurface(c, d));
}
#endif
