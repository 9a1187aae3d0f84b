// The shadow share of a light's fragment: its depth map (four bilinear taps
// half a texel apart when soft) or its point light's distance cube (four
// taps a texel apart when soft). Included by the light passes that read one.
#if defined(SHADOWS_DEPTH)
float LitTexel(ivec2 texel, ivec2 size, float z)
{
    // Past the map's edge nothing casts: lit, as the map's border is.
    if (any(lessThan(texel, ivec2(0))) || any(greaterThanEqual(texel, size)))
        return 1.0;
    return z <= texelFetch(_ShadowMapTexture, texel, 0).r ? 1.0 : 0.0;
}
float LitShare(vec3 coord)
{
#if defined(SHADOWS_SOFT)
    ivec2 size = textureSize(_ShadowMapTexture, 0);
    vec2 taps[4] = vec2[4](_ShadowOffsets0.xy, _ShadowOffsets1.xy, _ShadowOffsets2.xy, _ShadowOffsets3.xy);
    float lit = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        vec2 at = (coord.xy + taps[k]) * vec2(size) - 0.5;
        ivec2 base = ivec2(floor(at));
        vec2 f = at - floor(at);
        float bottom = mix(LitTexel(base, size, coord.z), LitTexel(base + ivec2(1, 0), size, coord.z), f.x);
        float top = mix(LitTexel(base + ivec2(0, 1), size, coord.z), LitTexel(base + ivec2(1, 1), size, coord.z), f.x);
        lit += mix(bottom, top, f.y);
    }
    return lit * 0.25;
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
#elif defined(SHADOWS_CUBE)
float NearestCaster(vec3 fromLight)
{
    return dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
float LitShare(vec3 fromLight)
{
    float reach = length(fromLight) * _LightPositionRange.w;
#if defined(SHADOWS_SOFT)
    // One texel of the face the direction falls on spans 2 x major / size
    // at this distance; the offsets hold 0.5 / size.
    vec3 a = abs(fromLight);
    float texel = 4.0 * max(a.x, max(a.y, a.z)) * _ShadowOffsets1.x;
    float lit = (reach <= NearestCaster(fromLight + texel * vec3(1.0, 1.0, 1.0)) ? 1.0 : 0.0) +
                (reach <= NearestCaster(fromLight + texel * vec3(-1.0, -1.0, 1.0)) ? 1.0 : 0.0) +
                (reach <= NearestCaster(fromLight + texel * vec3(-1.0, 1.0, -1.0)) ? 1.0 : 0.0) +
                (reach <= NearestCaster(fromLight + texel * vec3(1.0, -1.0, -1.0)) ? 1.0 : 0.0);
    return lit * 0.25;
#else
    return reach <= NearestCaster(fromLight) ? 1.0 : 0.0;
#endif
}
#endif
