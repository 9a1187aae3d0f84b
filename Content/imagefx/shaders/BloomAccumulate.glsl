#version 100
// Bloom: one blur iteration added onto the quarter image by the blend, halved.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * 0.5; }
#endif
