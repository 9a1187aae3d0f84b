#version 100
// Film grain, pass 1: the image with the grain drawn at a lower size (the noise texture).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/GrainCommon.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = vec4(WithGrain(color.rgb, texture2D(_NoiseTex, uv).rgb), color.a);
}
#endif
