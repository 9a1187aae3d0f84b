#version 100
// Overlay, pass 0: the overlay added about its mid grey.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec3 Blend(vec4 color, vec4 overlay) { return color.rgb + (overlay.rgb * 2.0 - 1.0) * _Intensity; }
#include "shaders/OverlayPass.glsl"
#endif
