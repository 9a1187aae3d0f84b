#version 100
// Tonemapping, pass 3: the first adapted luminance, taken as it is.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(texture2D(_MainTex, vec2(0.5)).r, 0.0, 0.0, 1.0); }
#endif
