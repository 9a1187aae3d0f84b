#version 100
// Separable blur, pass 2: horizontal.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/Separable.glsl"
void main() { gl_FragColor = Separable(vec2(1.0, 0.0)); }
#endif
