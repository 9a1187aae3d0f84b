#version 100
// Layered depth of field, pass 3: the image with its background blur radius in alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, FarRadius(Linear01Depth(RawDepth(uv))));
}
#endif
