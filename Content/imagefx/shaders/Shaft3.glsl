#version 100
// Sun shafts, pass 3: where the image still shows the skybox, its
// brightness over the threshold, near the sun.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ShaftCommon.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 sky = texture2D(_Skybox, uv);
    vec4 color = texture2D(_MainTex, uv);
    vec3 difference = abs(sky.rgb - color.rgb);
    bool showsSky = dot(difference, vec3(0.22, 0.707, 0.071)) < 0.2;
    gl_FragColor = showsSky ? OverThreshold(sky) * NearSun() : vec4(0.0);
}
#endif
