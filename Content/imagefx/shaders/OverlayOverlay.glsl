#version 100
// Overlay, pass 3: overlay: multiply in the darks, screen in the lights.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec3 Blend(vec4 color, vec4 overlay) { return mix(color.rgb, mix(2.0 * color.rgb * overlay.rgb, 1.0 - 2.0 * (1.0 - color.rgb) * (1.0 - overlay.rgb), step(0.5, color.rgb)), _Intensity); }
#include "shaders/OverlayPass.glsl"
#endif
