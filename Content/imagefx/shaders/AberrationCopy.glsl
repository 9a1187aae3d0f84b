#version 100
// Aberration, pass 0: the image as it is (the vignette blur's half-size start).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
