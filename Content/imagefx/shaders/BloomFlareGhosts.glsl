#version 100
// Ghost flares: the bright image mirrored about the centre at four scales, one flare colour each.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
vec4 Ghost(float scale) { return texture2D(_MainTex, (uv - 0.5) * scale + 0.5); }
void main() { gl_FragColor = Ghost(-0.85) * _FlareColorA + Ghost(-1.45) * _FlareColorB + Ghost(-2.55) * _FlareColorC + Ghost(-4.15) * _FlareColorD; }
#endif
