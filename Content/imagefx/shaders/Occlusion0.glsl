#version 100
// Ambient occlusion, pass 0: eight points of the sphere.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/OcclusionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec3 samples[26];
    samples[0] = vec3(0.121, 0.2188, 0.0);
    samples[1] = vec3(-0.5216, 0.5664, 0.4779);
    samples[2] = vec3(0.0658, 0.3047, -0.7503);
    samples[3] = vec3(0.4339, 0.0898, 0.5659);
    samples[4] = vec3(-0.6106, -0.0781, -0.108);
    samples[5] = vec3(0.4155, -0.1992, -0.2643);
    samples[6] = vec3(-0.0887, -0.2734, 0.3298);
    samples[7] = vec3(-0.0767, -0.3008, -0.1477);
    gl_FragColor = OpenShare(samples, 8);
}
#endif
