#version 100
// Mode 1: edge smoothing by the component's thresholds and sharpness.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/Smoothing.glsl"
void main() { gl_FragColor = SmoothEdges(uv, _EdgeThresholdMin, _EdgeThreshold, _EdgeSharpness * 2.0); }
#endif
