#version 100
// Depth of field, pass 0: the image with its blur radius in alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, BlurRadiusAt(uv));
}
#endif
