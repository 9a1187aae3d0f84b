#version 100
// Sun shafts, pass 2: the sky (depth at the far plane) over the threshold,
// near the sun.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ShaftCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp float depth = Linear01Depth(RawDepth(uv));
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = depth > 0.99 ? OverThreshold(color) * NearSun() : vec4(0.0);
}
#endif
