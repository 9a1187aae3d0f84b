#version 100
// Bloom threshold: what lies above the threshold vector, per channel.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = max(texture2D(_MainTex, uv) - _Threshold, 0.0); }
#endif
