#version 100
// Ambient occlusion, pass 2: twenty-six points of the sphere.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/OcclusionCommon.glsl"
#ifdef FRAGMENT
void main()
{
    highp vec3 samples[26];
    samples[0] = vec3(-0.0286, 0.2404, 0.0624);
    samples[1] = vec3(-0.0648, 0.3998, -0.2005);
    samples[2] = vec3(0.3352, 0.5281, 0.1905);
    samples[3] = vec3(-0.5695, 0.6254, 0.1303);
    samples[4] = vec3(0.1323, 0.2012, -0.1916);
    samples[5] = vec3(0.057, 0.294, 0.4123);
    samples[6] = vec3(-0.4745, 0.3558, -0.3931);
    samples[7] = vec3(0.8267, 0.3865, -0.0412);
    samples[8] = vec3(-0.2409, 0.1265, 0.2439);
    samples[9] = vec3(0.0206, 0.1527, -0.546);
    samples[10] = vec3(0.4886, 0.1479, 0.5755);
    samples[11] = vec3(-0.9571, 0.1121, -0.1205);
    samples[12] = vec3(0.345, 0.0163, -0.2444);
    samples[13] = vec3(-0.1319, -0.024, 0.6105);
    samples[14] = vec3(-0.4144, -0.0954, -0.7092);
    samples[15] = vec3(0.2614, -0.0536, 0.081);
    samples[16] = vec3(-0.4187, -0.1294, 0.1978);
    samples[17] = vec3(0.2422, -0.2363, -0.5929);
    samples[18] = vec3(0.2777, -0.3743, 0.7519);
    samples[19] = vec3(-0.2591, -0.1683, -0.1334);
    samples[20] = vec3(0.4243, -0.3107, -0.1157);
    samples[21] = vec3(-0.299, -0.4841, 0.4737);
    samples[22] = vec3(-0.1143, -0.6886, -0.633);
    samples[23] = vec3(0.185, -0.3184, 0.1408);
    samples[24] = vec3(-0.2768, -0.5274, 0.0253);
    samples[25] = vec3(0.1475, -0.7674, -0.1622);
    gl_FragColor = OpenShare(samples, 26);
}
#endif
