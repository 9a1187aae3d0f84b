#version 100
// A plain copy: the passes a pass list holds only to keep its numbers.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
