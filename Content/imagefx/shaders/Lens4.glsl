#version 100
// Depth of field, pass 4: the foreground's blur radius, in every channel.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = vec4(ForegroundRadiusAt(uv));
}
#endif
