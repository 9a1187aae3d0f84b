#version 100
// Streaks: the brightest of samples along the offset vector, the stretch width apart.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 step = _Offsets.xy * _StretchWidth * 0.25;
    vec4 color = texture2D(_MainTex, uv);
    for (int i = 1; i <= 4; ++i)
    {
        float f = float(i);
        color = max(color, texture2D(_MainTex, uv + step * f) * (1.0 - f * 0.15));
        color = max(color, texture2D(_MainTex, uv - step * f) * (1.0 - f * 0.15));
    }
    gl_FragColor = color;
}
#endif
