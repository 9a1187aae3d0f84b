#version 100
// Sun shafts, pass 4: the shafts in the sun's colour added to the image.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ShaftCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = color + clamp(texture2D(_ColorBuffer, uv) * _SunColor, 0.0, 1.0);
}
#endif
