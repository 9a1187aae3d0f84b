#version 100
// Ambient obscurance, pass 2: the image darkened by the obscurance.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ObscuranceCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float ao = texture2D(_AOTex, uv).r;
    gl_FragColor = vec4(color.rgb * (1.0 - ao), color.a);
}
#endif
