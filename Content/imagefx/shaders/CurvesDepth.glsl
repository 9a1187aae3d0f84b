#version 100
// Colour curves by depth: near and far curves blended by the depth blend curve.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/CurvesLookup.glsl"
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
void main()
{
    vec4 color = texture2D(_MainTex, uv);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    float blend = texture2D(_DepthBlendTex, vec2(clamp(depth, 0.0, 1.0) * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r;
    vec3 mapped = mix(Curves(_CurveTex, color.rgb), Curves(_DepthCurveTex, color.rgb), blend);
    float luma = dot(mapped, vec3(0.22, 0.707, 0.071));
    gl_FragColor = vec4(mix(vec3(luma), mapped, _Saturation), color.a);
}
#endif
