#version 100
// Selective colour: pixels near the key colour move to the replacement colour.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float near = 1.0 - clamp(distance(color.rgb, _SelectColor.rgb) * 2.0, 0.0, 1.0);
    gl_FragColor = vec4(mix(color.rgb, _TargetColor.rgb, near), color.a);
}
#endif
