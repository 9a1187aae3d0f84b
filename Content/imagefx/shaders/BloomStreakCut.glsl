#version 100
// Streaks: what lies above the threshold (x), stretched to full range (y).
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = max(texture2D(_MainTex, uv) - _Threshold.x, 0.0) * _Threshold.y; }
#endif
