// The overlay passes' frame: the overlay read through the UV transform, the
// pass's Blend of image and overlay, clamped, the image's alpha kept.
vec4 OverlayColor() { return texture2D(_Overlay, vec2(dot(uv, _UV_Transform.xy), dot(uv, _UV_Transform.zw))); }
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    gl_FragColor = vec4(clamp(Blend(color, OverlayColor()), 0.0, 1.0), color.a);
}
