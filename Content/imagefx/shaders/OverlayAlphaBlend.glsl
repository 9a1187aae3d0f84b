#version 100
// Overlay, pass 4: the overlay over the image by its alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec4 OverlayColor() { return texture2D(_Overlay, vec2(dot(uv, _UV_Transform.xy), dot(uv, _UV_Transform.zw))); }

void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 overlay = OverlayColor();
    gl_FragColor = vec4(clamp(mix(color.rgb, overlay.rgb, overlay.a * _Intensity), 0.0, 1.0), color.a);
}
#endif
