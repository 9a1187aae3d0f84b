#version 100
// Colour curves: each channel through its row of the curve texture, then the saturation.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/CurvesLookup.glsl"
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec3 mapped = Curves(_CurveTex, color.rgb);
    float luma = dot(mapped, vec3(0.22, 0.707, 0.071));
    gl_FragColor = vec4(mix(vec3(luma), mapped, _Saturation), color.a);
}
#endif
