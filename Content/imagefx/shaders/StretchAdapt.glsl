#version 100
// Contrast stretch: the adapted range moves towards the current one by the step (x), never narrower than the limits (y, z).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 previous = texture2D(_MainTex, vec2(0.5));
    vec4 current = texture2D(_CurTex, vec2(0.5));
    vec2 range = mix(previous.rg, current.rg, _AdaptParams.x);
    gl_FragColor = vec4(min(range.x, _AdaptParams.y), max(range.y, _AdaptParams.z), 0.0, 1.0);
}
#endif
