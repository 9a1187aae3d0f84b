#version 100
// Camera motion blur, pass 1: the velocity buffer shown, x in red and y in
// green around grey.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 velocity = texture2D(_MainTex, uv).xy * _DisplayVelocityScale / max(_MaxVelocity, 0.0001);
    gl_FragColor = vec4(clamp(velocity * 0.5 + 0.5, 0.0, 1.0), 0.5, 1.0);
}
#endif
