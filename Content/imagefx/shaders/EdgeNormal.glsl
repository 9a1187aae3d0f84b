// Antialiasing mode 4's edge normals.
float NormalLuma(vec2 at) { return dot(texture2D(_MainTex, at).rgb, vec3(0.299, 0.587, 0.114)); }
// The edge's normal from the luminance around the pixel, _OffsetScale
// texels away, scaled to _BlurRadius.
vec2 EdgeNormal()
{
    vec2 texel = _MainTex_TexelSize.xy * _OffsetScale;
    float up = NormalLuma(uv + vec2(0.0, texel.y)), down = NormalLuma(uv - vec2(0.0, texel.y));
    float right = NormalLuma(uv + vec2(texel.x, 0.0)), left = NormalLuma(uv - vec2(texel.x, 0.0));
    return vec2(up - down, left - right) * _BlurRadius;
}

