#version 100
// Ambient occlusion, pass 0: eight points of the sphere.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/OcclusionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec3 samples[8];
    samples[0] = vec3(0.121, 0.2188, 0.0);
    samples[1] = vec3(-0.5216, 0.5664, 0.4779);
    samples[2] = vec3(0.0658, 0.3047, -0.7503);
    samples[3] = vec3(0.4339, 0.0898, 0.5659);
    samples[4] = vec3(-0.6106, -0.0781, -0.108);
    samples[5] = vec3(0.4155, -0.1992, -0.2643);
    samples[6] = vec3(-0.0887, -0.2734, 0.3298);
    samples[7] = vec3(-0.0767, -0.3008, -0.1477);
    highp vec3 normal, randomNormal;
    highp float depth, scale;
    if (!OcclusionSetup(normal, depth, randomNormal, scale))
    {
        gl_FragColor = vec4(1.0);
        return;
    }
    highp float occlusion = 0.0;
    for (int i = 0; i < 8; ++i)
        occlusion += Occlusion(samples[i], randomNormal, normal, depth, scale);
    gl_FragColor = vec4(1.0 - occlusion / 8.0);
}
#endif
