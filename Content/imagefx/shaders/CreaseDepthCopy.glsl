#version 100
// Crease shading, the depth copy: the depth over the far plane, in red.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    highp float depth = Linear01Depth(RawDepth(uv));
    gl_FragColor = vec4(depth, depth, depth, 1.0);
}
#endif
