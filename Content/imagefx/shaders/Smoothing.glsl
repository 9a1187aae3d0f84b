// Edge smoothing shared by the antialiasing modes: the luminance of the
// four neighbours decides whether a pixel sits on an edge; an edge pixel is
// blended along the edge's direction, at most `span` texels, and a blend that
// leaves the neighbourhood's luminance range keeps the shorter one.
float SmoothingLuma(vec3 color)
{
    return dot(color, vec3(0.299, 0.587, 0.114));
}

vec4 SmoothEdges(vec2 at, float thresholdMin, float threshold, float span)
{
    vec2 texel = _MainTex_TexelSize.xy;
    vec4 center = texture2D(_MainTex, at);
    float lumaN = SmoothingLuma(texture2D(_MainTex, at + vec2(-0.5, -0.5) * texel).rgb);
    float lumaE = SmoothingLuma(texture2D(_MainTex, at + vec2(0.5, -0.5) * texel).rgb);
    float lumaS = SmoothingLuma(texture2D(_MainTex, at + vec2(0.5, 0.5) * texel).rgb);
    float lumaW = SmoothingLuma(texture2D(_MainTex, at + vec2(-0.5, 0.5) * texel).rgb);
    float lumaM = SmoothingLuma(center.rgb);
    float lumaMin = min(lumaM, min(min(lumaN, lumaE), min(lumaS, lumaW)));
    float lumaMax = max(lumaM, max(max(lumaN, lumaE), max(lumaS, lumaW)));
    if (lumaMax - lumaMin < max(thresholdMin, lumaMax * threshold))
        return center;
    vec2 direction = vec2(-((lumaN + lumaE) - (lumaW + lumaS)), (lumaN + lumaW) - (lumaE + lumaS));
    float reduce = max((lumaN + lumaE + lumaS + lumaW) * 0.03125, 0.0078125);
    float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
    direction = clamp(direction * scale, vec2(-span), vec2(span)) * texel;
    vec3 near = 0.5 * (texture2D(_MainTex, at - direction * (1.0 / 6.0)).rgb + texture2D(_MainTex, at + direction * (1.0 / 6.0)).rgb);
    vec3 far = near * 0.5 + 0.25 * (texture2D(_MainTex, at - direction * 0.5).rgb + texture2D(_MainTex, at + direction * 0.5).rgb);
    float lumaFar = SmoothingLuma(far);
    vec3 result = (lumaFar < lumaMin || lumaFar > lumaMax) ? near : far;
    return vec4(result, center.a);
}
