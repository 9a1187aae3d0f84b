#version 100
// Vortex: a rotation by the angle times the squared closeness to the centre, none past the radius.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 offset = uv - _CenterRadius.xy;
    float closeness = max(0.0, 1.0 - length(offset / _CenterRadius.zw));
    float angle = closeness * closeness * _Angle;
    float c = cos(angle), s = sin(angle);
    gl_FragColor = texture2D(_MainTex, vec2(offset.x * c - offset.y * s, offset.x * s + offset.y * c) + _CenterRadius.xy);
}
#endif
