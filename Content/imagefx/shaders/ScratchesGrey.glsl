#version 100
// Noise and scratches: grey grain about zero and bright scratches over the image.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    float grain = texture2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).r - 0.5;
    float scratch = texture2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r;
    gl_FragColor = vec4(color.rgb + vec3(grain * 2.0 * _NoiseIntensity.x + scratch * 2.0 * _NoiseIntensity.y), color.a);
}
#endif
