#version 100
// Separable blur, pass 3: the lighter vertical variant.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/SeparableLight.glsl"
void main() { gl_FragColor = Separable(vec2(0.0, 1.0)); }
#endif
