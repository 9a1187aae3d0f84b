#version 100
// Contrast stretch: the adapted range spread over the whole output range.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 range = texture2D(_AdaptTex, vec2(0.5));
    gl_FragColor = vec4(clamp((color.rgb - range.r) / max(range.g - range.r, 0.01), 0.0, 1.0), color.a);
}
#endif
