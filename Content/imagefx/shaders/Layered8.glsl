#version 100
// Layered depth of field, pass 8: the splatted sprites added to the target.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, 0.0);
}
#endif
