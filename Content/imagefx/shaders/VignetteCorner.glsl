#version 100
// Vignette: darker (and, with a blur, softer) towards the corners.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 coords = (uv - 0.5) * 2.0;
    float coordDot = dot(coords, coords);
    vec4 color = texture2D(_MainTex, uv);
    vec4 blurred = texture2D(_VignetteTex, uv);
    color = mix(color, blurred, clamp(_Blur * coordDot, 0.0, 1.0));
    // The darkening grows with the squared distance from the centre.
    float mask = clamp(1.0 - coordDot * _Intensity * 6.0, 0.0, 1.0);
    gl_FragColor = vec4(color.rgb * mask, color.a);
}
#endif
