#version 100
// Edge detection, pass 3: thin depth edges, drawn only on the nearer side
// of a depth step.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 s = EdgeStep();
    highp float centre = EyeDepthAt(uv);
    highp vec4 axis = vec4(EyeDepthAt(uv + vec2(0.0, s.y)), EyeDepthAt(uv - vec2(s.x, 0.0)), EyeDepthAt(uv + vec2(s.x, 0.0)), EyeDepthAt(uv - vec2(0.0, s.y)));
    highp vec4 farther = max((axis - centre) / centre, 0.0);
    highp float step = max(max(farther.x, farther.y), max(farther.z, farther.w)) * _Sensitivity.x;
    gl_FragColor = EdgeColor(1.0 - pow(clamp(step * 4.0, 0.0, 1.0), _Exponent));
}
#endif
