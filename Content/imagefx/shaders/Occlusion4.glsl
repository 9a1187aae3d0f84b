#version 100
// Ambient occlusion, pass 4: the image darkened by the occlusion, raised to
// the intensity.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/OcclusionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float ao = pow(texture2D(_SSAO, uv).r, _Params.w);
    gl_FragColor = vec4(color.rgb * ao, color.a);
}
#endif
