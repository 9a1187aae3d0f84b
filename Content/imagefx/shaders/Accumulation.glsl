#version 100
// Accumulation: the new frame with alpha = its weight, blended over the history
// (whose own alpha the blend keeps).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, _AccumOrig); }
#endif
