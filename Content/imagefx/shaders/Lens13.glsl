#version 100
// Depth of field, pass 13: the foreground's dilated radius merged into alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = vec4(color.rgb, max(color.a, texture2D(_FgOverlap, uv).r));
}
#endif
