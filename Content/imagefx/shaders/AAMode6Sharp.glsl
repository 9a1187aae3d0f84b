#version 100
// Mode 6, pass 2: the sharper blend, a texel across.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/EdgeBlend.glsl"
void main() { gl_FragColor = BlendByEdge(1.0); }
#endif
