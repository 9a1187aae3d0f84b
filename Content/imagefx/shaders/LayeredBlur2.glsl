#version 100
// Layered depth of field blur, pass 2: the first foreground blur along the offsets.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = SevenTaps(_Offsets.xy);
}
#endif
