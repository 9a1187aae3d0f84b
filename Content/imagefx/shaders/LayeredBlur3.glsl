#version 100
// Layered depth of field blur, pass 3: the background's defocused copy: the medium blur where the radius is small, the low one where it is large.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 medium = texture2D(_TapMedium, uv);
    vec4 low = texture2D(_TapLow, uv);
    gl_FragColor = vec4(mix(medium.rgb, low.rgb, clamp(medium.a * 2.0, 0.0, 1.0)), medium.a);
}
#endif
