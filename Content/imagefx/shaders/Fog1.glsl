#version 100
// Global fog, pass 1: distance fog.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/FogCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = Fogged(true, false);
}
#endif
