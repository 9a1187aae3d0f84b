#version 100
// Overlay, pass 2: multiply.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec3 Blend(vec4 color, vec4 overlay) { return color.rgb * mix(vec3(1.0), overlay.rgb, _Intensity); }
#include "shaders/OverlayPass.glsl"
#endif
