// Tilt shift: blur growing away from a sharp band across the middle (tilt)
// or from the centre (iris), a quarter of the height wide for each unit of
// the blur area, on a disc of taps of up to twice the blur size in texels.
#ifdef FRAGMENT
highp float TiltWeight(bool iris)
{
    highp vec2 p = uv * 2.0 - 1.0;
    highp float reach = iris ? dot(p, p) : abs(p.y);
    highp float band = min(0.25 * _BlurArea, 0.95);
    highp float outside = clamp((reach - band) / (1.0 - band), 0.0, 1.0);
    return outside * outside;
}
vec4 TiltBlur(bool iris, int taps)
{
    highp float weight = TiltWeight(iris);
    highp vec2 texel = _MainTex_TexelSize.xy * _BlurSize * 2.0 * weight;
    vec4 sum = texture2D(_MainTex, uv);
    for (int i = 0; i < 16; ++i)
    {
        if (i >= taps)
            break;
        highp float a = float(i) * 2.3999632;
        highp float r = sqrt((float(i) + 0.5) / float(taps));
        sum += texture2D(_MainTex, uv + vec2(cos(a), sin(a)) * r * texel);
    }
    return sum / float(taps + 1);
}
#endif
