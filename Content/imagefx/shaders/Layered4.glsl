#version 100
// Layered depth of field, pass 4: the foreground's defocused copy over the image, its radius spread outwards by the extrusion.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/LayeredCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 defocused = texture2D(_TapLowForeground, uv);
    float radius = max(color.a, clamp(defocused.a * _ForegroundBlurExtrude, 0.0, 1.0));
    gl_FragColor = vec4(mix(color.rgb, defocused.rgb, clamp(radius * 3.0, 0.0, 1.0)), 1.0);
}
#endif
