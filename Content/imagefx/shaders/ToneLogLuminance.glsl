#version 100
// Tonemapping, pass 1: the logarithm of the luminance, to be averaged.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
#include "shaders/ToneCommon.glsl"
void main() { gl_FragColor = vec4(log(ToneLuma(texture2D(_MainTex, uv).rgb)), 0.0, 0.0, 1.0); }
#endif
