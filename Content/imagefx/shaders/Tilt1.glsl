#version 100
// Tilt shift, pass 1: the iris blur, 8 taps.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/TiltCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = TiltBlur(true, 8);
}
#endif
