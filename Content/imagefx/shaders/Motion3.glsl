#version 100
// Camera motion blur, pass 3: the longest tile velocity of the tile and its
// eight neighbours.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 texel = _MainTex_TexelSize.xy;
    highp vec2 longest = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = texture2D(_MainTex, uv + texel * vec2(float(x), float(y))).xy;
            if (dot(v, v) > dot(longest, longest))
                longest = v;
        }
    gl_FragColor = vec4(longest, 0.0, 1.0);
}
#endif
