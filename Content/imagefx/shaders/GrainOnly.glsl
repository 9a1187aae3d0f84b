#version 100
// Film grain, pass 2: a cell of grain alone, for a softer composite.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/GrainVertex.glsl"
#ifdef FRAGMENT
#include "shaders/GrainCommon.glsl"
void main() { gl_FragColor = vec4(CellNoise(), 1.0); }
#endif
