#version 100
// Tilt shift, pass 4: the tilt blur, 16 taps.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/TiltCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = TiltBlur(false, 16);
}
#endif
