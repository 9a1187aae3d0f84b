#version 100
// Edge detection, pass 0: depth and normals against two neighbours of a
// triangle.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 s = EdgeStep();
    highp vec4 centre = texture2D(_CameraDepthNormalsTexture, uv);
    highp float edge = SameSurface(centre, texture2D(_CameraDepthNormalsTexture, uv + vec2(s.x, 0.0))) *
                       SameSurface(centre, texture2D(_CameraDepthNormalsTexture, uv + vec2(0.0, s.y)));
    gl_FragColor = EdgeColor(edge);
}
#endif
