#version 100
// Bloom: the image times the edge mask (held in the colour buffer).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * texture2D(_ColorBuffer, uv); }
#endif
