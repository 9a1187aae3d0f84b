#version 100
// Bloom (optimized), pass 0: the bloom texture added at the strength (parameter w).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) + texture2D(_Bloom, uv) * _Parameter.w; }
#endif
