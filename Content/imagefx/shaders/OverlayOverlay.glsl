#version 100
// Overlay, pass 3: overlay: multiply in the darks, screen in the lights.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec4 OverlayColor() { return texture2D(_Overlay, vec2(dot(uv, _UV_Transform.xy), dot(uv, _UV_Transform.zw))); }

void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 overlay = OverlayColor();
    gl_FragColor = vec4(clamp(mix(color.rgb, mix(2.0 * color.rgb * overlay.rgb, 1.0 - 2.0 * (1.0 - color.rgb) * (1.0 - overlay.rgb), step(0.5, color.rgb)), _Intensity), 0.0, 1.0), color.a);
}
#endif
