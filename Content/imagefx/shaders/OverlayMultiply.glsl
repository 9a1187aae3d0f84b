#version 100
// Overlay, pass 2: multiply.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec4 OverlayColor() { return texture2D(_Overlay, vec2(dot(uv, _UV_Transform.xy), dot(uv, _UV_Transform.zw))); }

void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec4 overlay = OverlayColor();
    gl_FragColor = vec4(clamp(color.rgb * mix(vec3(1.0), overlay.rgb, _Intensity), 0.0, 1.0), color.a);
}
#endif
