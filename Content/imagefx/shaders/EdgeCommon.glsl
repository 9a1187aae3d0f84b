// Edge detection: the image faded towards the background colour, times an
// edge term that is 0 on an edge and 1 elsewhere.
#ifdef FRAGMENT
vec4 EdgeColor(highp float edge)
{
    vec4 color = texture2D(_MainTex, uv);
    // The image's own alpha stays: an edge is black, not a hole.
    return vec4(edge * mix(color.rgb, _BgColor.rgb, _BgFade), color.a);
}
highp vec2 EdgeStep()
{
    return _MainTex_TexelSize.xy * _SampleDistance;
}
// 1 when two depth-and-normal samples lie on one surface.
highp float SameSurface(highp vec4 a, highp vec4 b)
{
    highp vec3 na, nb;
    highp float da = DecodeNormalDepth(a, na);
    highp float db = DecodeNormalDepth(b, nb);
    highp vec2 normalDiff = abs(na.xy - nb.xy) * _Sensitivity.y;
    bool sameNormal = normalDiff.x + normalDiff.y < 0.1;
    bool sameDepth = abs(da - db) * _Sensitivity.x < 0.09 * da;
    return sameNormal && sameDepth ? 1.0 : 0.0;
}
highp float EyeDepthAt(highp vec2 at)
{
    return LinearEyeDepth(RawDepth(at));
}
#endif
