#version 100
// Tilt shift, pass 0: the tilt blur, 8 taps.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/TiltCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = TiltBlur(false, 8);
}
#endif
