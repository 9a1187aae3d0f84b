#version 100
// Camera motion blur, pass 5: a blur along each pixel's own velocity.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 velocity = VelocityAt(uv);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture2D(_MainTex, uv + velocity * _MainTex_TexelSize.xy * (float(i) / 7.0 - 0.5));
    gl_FragColor = sum / 8.0;
}
#endif
