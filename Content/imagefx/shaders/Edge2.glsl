#version 100
// Edge detection, pass 2: Sobel-weighted depth differences, relative to
// the centre. The differences are of inverse eye depth from the plane
// through the centre and its opposite neighbour (inverse depth is linear
// across a plane on the screen): a floor or wall at any slope passes, a step
// in depth does not.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 s = EdgeStep();
    highp float centre = 1.0 / EyeDepthAt(uv);
    highp vec4 diagonal = vec4(EyeDepthAt(uv + s), EyeDepthAt(uv + vec2(-s.x, s.y)), EyeDepthAt(uv + vec2(s.x, -s.y)), EyeDepthAt(uv - s));
    highp vec4 axis = vec4(EyeDepthAt(uv + vec2(0.0, s.y)), EyeDepthAt(uv - vec2(s.x, 0.0)), EyeDepthAt(uv + vec2(s.x, 0.0)), EyeDepthAt(uv - vec2(0.0, s.y)));
    diagonal = 1.0 / diagonal;
    axis = 1.0 / axis;
    // Off the plane along each line through the centre: both diagonals,
    // across and down (Sobel's weights, two for the axes).
    highp float d1 = abs(diagonal.x + diagonal.w - 2.0 * centre), d2 = abs(diagonal.y + diagonal.z - 2.0 * centre);
    highp float dx = abs(axis.y + axis.z - 2.0 * centre), dy = abs(axis.x + axis.w - 2.0 * centre);
    // A line whose far tap lies off the screen reads the edge texel twice
    // and is no plane: it counts for nothing.
    highp vec2 onScreen = step(s, uv) * step(uv, 1.0 - s);
    highp float sobel = (onScreen.x * onScreen.y * (d1 + d2) + 2.0 * (onScreen.x * dx + onScreen.y * dy)) / centre * _Sensitivity.x;
    gl_FragColor = EdgeColor(1.0 - pow(clamp(sobel, 0.0, 1.0), _Exponent));
}
#endif
