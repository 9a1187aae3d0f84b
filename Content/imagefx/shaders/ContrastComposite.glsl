#version 100
// Unsharp mask: the difference to the blurred copy, where it exceeds the threshold (x), amplified by the intensity.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 blurred = texture2D(_MainTexBlurred, uv);
    vec4 difference = color - blurred;
    float luma = abs(dot(difference.rgb, vec3(0.2126, 0.7152, 0.0722)));
    gl_FragColor = luma > _Threshold.x ? color + difference * _Intensity : color;
}
#endif
