#version 100
// Bloom: the edge mask alone, multiplied into the target by the blend.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_ColorBuffer, uv); }
#endif
