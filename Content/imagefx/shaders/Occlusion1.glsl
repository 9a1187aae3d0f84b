#version 100
// Ambient occlusion, pass 1: fourteen points of the sphere.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/OcclusionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec3 samples[26];
    samples[0] = vec3(0.0501, 0.2321, 0.0781);
    samples[1] = vec3(-0.3738, 0.4911, -0.0988);
    samples[2] = vec3(0.1696, 0.1607, -0.089);
    samples[3] = vec3(-0.1835, 0.3125, 0.5092);
    samples[4] = vec3(-0.09, 0.0893, -0.2155);
    samples[5] = vec3(0.554, 0.1339, 0.2564);
    samples[6] = vec3(-0.2376, 0.0179, 0.0756);
    samples[7] = vec3(0.3103, -0.0446, -0.5407);
    samples[8] = vec3(0.0534, -0.0536, 0.2383);
    samples[9] = vec3(-0.479, -0.2232, -0.3337);
    samples[10] = vec3(0.2146, -0.125, -0.0287);
    samples[11] = vec3(-0.307, -0.4018, 0.3674);
    samples[12] = vec3(-0.007, -0.1964, -0.1545);
    samples[13] = vec3(0.1643, -0.5804, 0.1637);
    gl_FragColor = OpenShare(samples, 14);
}
#endif
