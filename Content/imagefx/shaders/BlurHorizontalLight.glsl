#version 100
// Separable blur, pass 4: the lighter horizontal variant.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/SeparableLight.glsl"
void main() { gl_FragColor = Separable(vec2(1.0, 0.0)); }
#endif
