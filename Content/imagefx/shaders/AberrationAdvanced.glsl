#version 100
// Aberration, pass 2: red and blue spread along the radius, bright pixels by the luminance weighting.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec2 coords = (uv - 0.5) * 2.0;
    float coordDot = dot(coords, coords);
    vec2 along = _MainTex_TexelSize.xy * coords * coordDot;
    vec4 color = texture2D(_MainTex, uv);
    vec3 spread = vec3(0.0);
    for (int i = 0; i < 5; ++i)
    {
        float t = mix(_BlurDistance.x, _BlurDistance.y, float(i) * 0.25);
        spread += texture2D(_MainTex, uv + along * t * _AxialAberration).rgb;
    }
    spread *= 0.2;
    float luma = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    float weight = clamp(luma * 1.0 / _Luminance + 0.5, 0.0, 1.0);
    vec2 shift = _MainTex_TexelSize.xy * _ChromaticAberration * 4.0 * coords * coordDot;
    color.r = mix(color.r, spread.r, weight);
    color.b = mix(color.b, spread.b, weight);
    color.g = texture2D(_MainTex, uv - shift).g;
    gl_FragColor = color;
}
#endif
