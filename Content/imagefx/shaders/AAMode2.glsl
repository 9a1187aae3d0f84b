#version 100
// Mode 2: edge smoothing that reacts to softer edges.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/Smoothing.glsl"
void main() { gl_FragColor = SmoothEdges(uv, 0.03125, 0.125, 8.0); }
#endif
