#version 100
// Overlay, pass 1: screen.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec3 Blend(vec4 color, vec4 overlay) { return 1.0 - (1.0 - color.rgb) * (1.0 - overlay.rgb * _Intensity); }
#include "shaders/OverlayPass.glsl"
#endif
