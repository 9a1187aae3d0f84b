#version 100
// Camera motion blur, pass 7: the reconstruction over a disc: taps along the
// longest velocity and across it, a third as far.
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
    highp vec2 across = vec2(-longest.y, longest.x) / 3.0;
    gl_FragColor = BlurAlong(longest, 8) * 0.5 + BlurAlong(across, 4) * 0.25 + BlurAlong(-across, 4) * 0.25;
}
#endif
