#version 100
// Bloom composite, pass 1: the glow added to the image (also high dynamic range).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_ColorBuffer, uv) + texture2D(_MainTex, uv) * _Intensity; }
#endif
