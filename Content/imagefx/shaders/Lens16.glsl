#version 100
// Depth of field, pass 16: the focus shown: sharp pixels green, blurred ones red by their radius.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LensCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float luma = dot(color.rgb, vec3(0.22, 0.707, 0.071));
    gl_FragColor = vec4(mix(vec3(0.0, luma, 0.0), vec3(luma, 0.0, 0.0), color.a), 1.0);
}
#endif
