#version 100
// Sun shafts, pass 1: six taps from the pixel towards the sun.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ShaftCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 step = (_SunPosition.xy - uv) * _BlurRadius4.xy;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 6; ++i)
        sum += texture2D(_MainTex, uv + step * float(i));
    gl_FragColor = sum / 6.0;
}
#endif
