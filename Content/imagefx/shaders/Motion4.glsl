#version 100
// Camera motion blur, pass 4: reconstruction along the neighbourhood's
// longest velocity, jittered by the noise.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/MotionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec2 longest = texture2D(_NeighbourMaxTex, uv).xy;
    if (length(longest) < 0.5)
    {
        gl_FragColor = texture2D(_MainTex, uv);
        return;
    }
    highp float jitter = (texture2D(_NoiseTex, uv * 11.0).r - 0.5) * _Jitter;
    gl_FragColor = BlurAlong(longest * (1.0 + jitter), 8);
}
#endif
