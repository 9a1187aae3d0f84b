#version 100
// Bloom: the image scaled by the intensity, added onto the target by the blend.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * _Intensity; }
#endif
