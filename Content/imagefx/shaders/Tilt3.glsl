#version 100
// Tilt shift, pass 3: the iris blur, 12 taps.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/TiltCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = TiltBlur(true, 12);
}
#endif
