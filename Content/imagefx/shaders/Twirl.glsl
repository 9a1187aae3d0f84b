#version 100
// Twirl: the rotation applied in full at the centre, fading out to none at the radius.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 offset = uv - _CenterRadius.xy;
    vec2 rotated = (_RotationMatrix * vec4(offset, 0.0, 0.0)).xy;
    float t = min(1.0, length(offset / _CenterRadius.zw));
    gl_FragColor = texture2D(_MainTex, mix(rotated, offset, t) + _CenterRadius.xy);
}
#endif
