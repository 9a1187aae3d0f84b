#version 100
// Camera motion blur, pass 2: the longest velocity of each tile (tiles of
// at most ten by ten velocity texels).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 texel = _MainTex_TexelSize.xy;
    highp float size = floor(_MaxVelocity + 0.5);
    highp vec2 corner = uv - texel * size * 0.5 + texel * 0.5;
    highp vec2 longest = vec2(0.0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            if (float(x) >= size || float(y) >= size)
                continue;
            highp vec2 v = texture2D(_MainTex, corner + texel * vec2(float(x), float(y))).xy;
            if (dot(v, v) > dot(longest, longest))
                longest = v;
        }
    gl_FragColor = vec4(longest, 0.0, 1.0);
}
#endif
