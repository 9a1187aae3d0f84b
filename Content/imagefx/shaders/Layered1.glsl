#version 100
// Layered depth of field, pass 1: the foreground's focus shown (blue where it blurs).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = vec4(mix(color.rgb, vec3(0.0, 0.0, 1.0), color.a * 0.5), 1.0);
}
#endif
