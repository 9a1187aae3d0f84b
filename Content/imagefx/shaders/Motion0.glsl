#version 100
// Camera motion blur, pass 0: each pixel's clip position from the depth,
// seen through last frame's view-projection;
// the difference in source pixels, scaled and kept under the tile velocity.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp float depth = RawDepth(uv);
    highp vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    // Last frame's view-projection times this frame's inverse, made once on
    // the CPU: a still camera gives the identity, not the round trip of a
    // far world point through two large matrices.
    highp vec4 previous = _ToPrevViewProjCombined * clip;
    highp vec2 previousUv = previous.xy / previous.w * 0.5 + 0.5;
    highp vec2 velocity = (uv - previousUv) * _MainTex_TexelSize.zw * _VelocityScale;
    highp float speed = length(velocity);
    if (speed > _MaxVelocity)
        velocity *= _MaxVelocity / speed;
    if (speed < _MinVelocity)
        velocity = vec2(0.0);
    gl_FragColor = vec4(velocity, 0.0, 1.0);
}
#endif
