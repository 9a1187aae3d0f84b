// Layered depth of field: blur radii from the depth and the focus curves
// (x the near curve, y the far curve, z half the focus width, w the focus
// depth, all over the far plane), and a seven-tap blur along the offsets.
#ifdef FRAGMENT
highp float FarRadius(highp float d)
{
    return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0);
}
highp float NearRadius(highp float d)
{
    return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0);
}
vec4 SevenTaps(highp vec2 step)
{
    vec4 sum = texture2D(_MainTex, uv) * 0.25;
    sum += (texture2D(_MainTex, uv + step) + texture2D(_MainTex, uv - step)) * 0.1875;
    sum += (texture2D(_MainTex, uv + step * 2.0) + texture2D(_MainTex, uv - step * 2.0)) * 0.125;
    sum += (texture2D(_MainTex, uv + step * 3.0) + texture2D(_MainTex, uv - step * 3.0)) * 0.0625;
    return sum;
}
#endif
