#version 100
// Camera motion blur, pass 6: one blur direction for the whole image, from
// the camera's own turning and moving (in pixels).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 direction = vec2(_BlurDirectionPixels.y + _BlurDirectionPixels.z, _BlurDirectionPixels.x) * _MainTex_TexelSize.xy;
    // Moving along the view blurs away from the centre.
    direction += (uv - 0.5) * _BlurDirectionPixels.w * _MainTex_TexelSize.xy;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture2D(_MainTex, uv + direction * (float(i) / 7.0 - 0.5));
    gl_FragColor = sum / 8.0;
}
#endif
