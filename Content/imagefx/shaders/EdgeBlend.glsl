// The pixel blended with its neighbours by the edge strength the pre-pass
// left in alpha, reaching `spread` texels across the edge.
vec4 BlendByEdge(float spread)
{
    vec2 texel = _MainTex_TexelSize.xy * spread;
    vec4 center = texture2D(_MainTex, uv);
    vec4 horizontal = 0.5 * (texture2D(_MainTex, uv + vec2(texel.x, 0.0)) + texture2D(_MainTex, uv - vec2(texel.x, 0.0)));
    vec4 vertical = 0.5 * (texture2D(_MainTex, uv + vec2(0.0, texel.y)) + texture2D(_MainTex, uv - vec2(0.0, texel.y)));
    vec3 blurred = 0.5 * (horizontal.rgb + vertical.rgb);
    return vec4(mix(center.rgb, blurred, center.a * 0.5), 1.0);
}
