#version 100
// Layered depth of field, pass 0: the background's defocused copy over the image by its radius.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 defocused = texture2D(_TapLowBackground, uv);
    gl_FragColor = vec4(mix(color.rgb, defocused.rgb, clamp(color.a * 3.0, 0.0, 1.0)), 1.0);
}
#endif
