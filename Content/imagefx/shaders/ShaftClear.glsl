#version 100
// Sun shafts' border: black, so the radial blur never pulls in the edge.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0); }
#endif
