#version 100
// Mode 3: edge smoothing with a short span.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/Smoothing.glsl"
void main() { gl_FragColor = SmoothEdges(uv, 0.0625, 0.166, 4.0); }
#endif
