#version 100
// Global fog, pass 0: distance and height fog.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/FogCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = Fogged(true, true);
}
#endif
