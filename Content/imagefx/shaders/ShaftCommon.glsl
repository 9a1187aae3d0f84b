// Sun shafts: the sky's brightness over the threshold near the sun, blurred
// radially towards the sun's place and laid over the image.
#ifdef FRAGMENT
vec4 OverThreshold(vec4 color)
{
    return clamp(color - _SunThreshold, 0.0, 1.0);
}
// 1 at the sun, falling to 0 at its largest radius.
float NearSun()
{
    return clamp(_SunPosition.w - length(_SunPosition.xy - uv), 0.0, 1.0);
}
#endif
