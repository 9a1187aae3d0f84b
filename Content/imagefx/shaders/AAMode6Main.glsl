#version 100
// Mode 6, pass 1: the edges blended a texel and a half across.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/EdgeBlend.glsl"
void main() { gl_FragColor = BlendByEdge(1.5); }
#endif
