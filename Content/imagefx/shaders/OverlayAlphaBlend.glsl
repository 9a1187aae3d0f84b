#version 100
// Overlay, pass 4: the overlay over the image by its alpha.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec3 Blend(vec4 color, vec4 overlay) { return mix(color.rgb, overlay.rgb, overlay.a * _Intensity); }
#include "shaders/OverlayPass.glsl"
#endif
