#version 100
// Fisheye: coordinates pushed outwards, horizontally by the strength's x and vertically by its y.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 coords = (uv - 0.5) * 2.0;
    vec2 offset = vec2((1.0 - coords.y * coords.y) * _Strength.y * coords.x, (1.0 - coords.x * coords.x) * _Strength.x * coords.y);
    gl_FragColor = texture2D(_MainTex, uv - offset);
}
#endif
