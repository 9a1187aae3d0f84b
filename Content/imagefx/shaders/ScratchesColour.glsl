#version 100
// Noise and scratches: coloured grain about zero and bright scratches over the image.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    vec3 grain = texture2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).rgb - 0.5;
    float scratch = texture2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r;
    gl_FragColor = vec4(color.rgb + grain * 2.0 * _NoiseIntensity.x + vec3(scratch * 2.0 * _NoiseIntensity.y), color.a);
}
#endif
