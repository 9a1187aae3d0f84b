#version 100
// Sun shafts, pass 0: the shafts in the sun's colour screened over the image.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ShaftCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 shafts = clamp(texture2D(_ColorBuffer, uv) * _SunColor, 0.0, 1.0);
    gl_FragColor = 1.0 - (1.0 - color) * (1.0 - shafts);
}
#endif
