// Lens blur: each pixel's blur radius (0 sharp, 1 the widest) from its
// depth and the focus curve (x 1, y the sharp range, z the aperture term,
// w the focus depth), kept in alpha; a disc of taps around the pixel.
#ifdef FRAGMENT
highp float BlurRadiusAt(highp vec2 at)
{
    highp float d = Linear01Depth(RawDepth(at));
    highp float spread = _CurveParams.z * abs(d - _CurveParams.w) / (d + 1e-5);
    return clamp(spread - _CurveParams.y, 0.0, 1.0);
}
// Only what lies in front of the focus.
highp float ForegroundRadiusAt(highp vec2 at)
{
    highp float d = Linear01Depth(RawDepth(at));
    return d < _CurveParams.w ? BlurRadiusAt(at) : 0.0;
}
// Taps on rings around the centre, each weighed by its own blur radius so
// that a sharp neighbour does not bleed into a blurred pixel; radius is in
// texels of the source.
vec4 DiscBlur(highp float radius, int rings)
{
    vec4 centre = texture2D(_MainTex, uv);
    vec4 sum = centre;
    float weights = 1.0;
    highp vec2 texel = _MainTex_TexelSize.xy * radius * centre.a;
    for (int ring = 1; ring <= 3; ++ring)
    {
        if (ring > rings)
            break;
        for (int i = 0; i < 8; ++i)
        {
            highp float a = (float(i) + 0.5 * float(ring)) * 0.7853982;
            highp vec2 at = uv + vec2(cos(a), sin(a)) * texel * float(ring) / float(rings);
            vec4 tap = texture2D(_MainTex, at);
            float w = clamp(tap.a * 4.0, 0.0, 1.0);
            sum += tap * w;
            weights += w;
        }
    }
    return sum / weights;
}
#endif
