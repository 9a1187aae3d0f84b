#version 100
// Film grain, pass 0: a cell of the image with its grain.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/GrainVertex.glsl"
#ifdef FRAGMENT
#include "shaders/GrainCommon.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, screen);
    gl_FragColor = vec4(WithGrain(color.rgb, CellNoise()), color.a);
}
#endif
