// Camera motion blur: velocities in source pixels, rebuilt from the depth
// and the two frames' view-projections, kept in a half-float target.
#ifdef FRAGMENT
// The velocity buffer's texel of the pixel, in source pixels.
highp vec2 VelocityAt(highp vec2 at)
{
    return texture2D(_VelTex, at).xy;
}
// Along the given velocity: the centre and taps to both sides, the taps
// nearer than the centre (or moving as much) taken in full.
vec4 BlurAlong(highp vec2 velocityPixels, int taps)
{
    highp vec2 step = velocityPixels * _MainTex_TexelSize.xy / float(taps);
    highp float centreDepth = LinearEyeDepth(RawDepth(uv));
    vec4 sum = texture2D(_MainTex, uv);
    float weights = 1.0;
    for (int i = 1; i <= 8; ++i)
    {
        if (i > taps)
            break;
        for (int side = 0; side < 2; ++side)
        {
            highp vec2 at = uv + step * (side == 0 ? float(i) : -float(i)) * 0.5;
            highp float depth = LinearEyeDepth(RawDepth(at));
            // Behind the centre only counts what moves across it.
            highp float behind = clamp((depth - centreDepth) / _SoftZDistance * 0.01, 0.0, 1.0);
            highp float spread = length(VelocityAt(at));
            float w = mix(1.0, clamp(spread / max(length(velocityPixels), 0.0001), 0.0, 1.0), behind);
            sum += texture2D(_MainTex, at) * w;
            weights += w;
        }
    }
    return sum / weights;
}
#endif
