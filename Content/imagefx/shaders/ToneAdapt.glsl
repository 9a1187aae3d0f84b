#version 100
// Tonemapping, pass 2: the current luminance blended over the adapted one at the adaption speed.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(texture2D(_MainTex, vec2(0.5)).r, 0.0, 0.0, clamp(0.0125 * _AdaptionSpeed, 0.0, 1.0)); }
#endif
