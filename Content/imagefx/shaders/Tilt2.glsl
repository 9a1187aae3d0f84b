#version 100
// Tilt shift, pass 2: the tilt blur, 12 taps.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/TiltCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = TiltBlur(false, 12);
}
#endif
