#version 100
// Mode 0: edge smoothing with a wide span.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/Smoothing.glsl"
void main() { gl_FragColor = SmoothEdges(uv, 0.0625, 0.25, 8.0); }
#endif
