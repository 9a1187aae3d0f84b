#version 100
// Mode 4, pass 1: the edge normals themselves, to see what pass 0 blurs along.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/EdgeNormal.glsl"
void main() { gl_FragColor = vec4(clamp(EdgeNormal(), vec2(-1.0), vec2(1.0)) * 0.5 + 0.5, 1.0, 1.0); }
#endif
