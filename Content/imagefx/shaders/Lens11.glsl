#version 100
// Depth of field, pass 11: the disc blur, two rings.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = DiscBlur(_Offsets.w * 3.0, 2);
}
#endif
