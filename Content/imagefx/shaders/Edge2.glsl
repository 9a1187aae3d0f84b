#version 100
// Edge detection, pass 2: a Sobel filter on the eye depth, relative to the
// centre's depth.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 s = EdgeStep();
    highp float centre = EyeDepthAt(uv);
    highp vec4 diagonal = vec4(EyeDepthAt(uv + s), EyeDepthAt(uv + vec2(-s.x, s.y)), EyeDepthAt(uv + vec2(s.x, -s.y)), EyeDepthAt(uv - s));
    highp vec4 axis = vec4(EyeDepthAt(uv + vec2(0.0, s.y)), EyeDepthAt(uv - vec2(s.x, 0.0)), EyeDepthAt(uv + vec2(s.x, 0.0)), EyeDepthAt(uv - vec2(0.0, s.y)));
    diagonal = (diagonal - centre) / centre;
    axis = (axis - centre) / centre;
    highp float gx = diagonal.x - diagonal.y + diagonal.z - diagonal.w + 2.0 * (axis.z - axis.y);
    highp float gy = diagonal.x + diagonal.y - diagonal.z - diagonal.w + 2.0 * (axis.x - axis.w);
    highp float sobel = sqrt(gx * gx + gy * gy) * _Sensitivity.x;
    gl_FragColor = EdgeColor(1.0 - pow(clamp(sobel, 0.0, 1.0), _Exponent));
}
#endif
