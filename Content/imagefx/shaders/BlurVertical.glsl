#version 100
// Separable blur, pass 1: vertical.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/Separable.glsl"
void main() { gl_FragColor = Separable(vec2(0.0, 1.0)); }
#endif
