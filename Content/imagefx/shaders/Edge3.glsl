#version 100
// Edge detection, pass 3: thin depth edges. The reciprocal depth of a plane
// changes evenly across the screen, so its second difference is zero on
// any flat surface however steeply it is seen; only the nearer side of a
// depth step is drawn.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 s = EdgeStep();
    highp float centre = 1.0 / EyeDepthAt(uv);
    highp float up = 1.0 / EyeDepthAt(uv + vec2(0.0, s.y)), down = 1.0 / EyeDepthAt(uv - vec2(0.0, s.y));
    highp float left = 1.0 / EyeDepthAt(uv - vec2(s.x, 0.0)), right = 1.0 / EyeDepthAt(uv + vec2(s.x, 0.0));
    // Negative where the centre stands in front of what surrounds it.
    highp float across = min(left + right - 2.0 * centre, up + down - 2.0 * centre) / centre;
    highp float step = max(-across, 0.0) * _Sensitivity.x * 4.0;
    gl_FragColor = EdgeColor(1.0 - pow(clamp(step, 0.0, 1.0), _Exponent));
}
#endif
