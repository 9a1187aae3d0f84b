#version 100
// Edge detection, pass 4: luminance differences against two neighbours of a
// triangle.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/EdgeCommon.glsl"
#ifdef FRAGMENT
float Luma(vec4 c)
{
    return dot(c.rgb, vec3(0.22, 0.707, 0.071));
}
void main()
{
    highp vec2 s = EdgeStep();
    float centre = Luma(texture2D(_MainTex, uv));
    float right = Luma(texture2D(_MainTex, uv + vec2(s.x, 0.0)));
    float up = Luma(texture2D(_MainTex, uv + vec2(0.0, s.y)));
    float difference = max(abs(centre - right), abs(centre - up));
    gl_FragColor = EdgeColor(difference > _LumThreshold ? 0.0 : 1.0);
}
#endif
