#version 100
// The four taps of a multi-tap blit, averaged.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/MultiTapVertex.glsl"
#ifdef FRAGMENT
void main()
{
    gl_FragColor = 0.25 * (texture2D(_MainTex, tap0) + texture2D(_MainTex, tap1) + texture2D(_MainTex, tap2) + texture2D(_MainTex, tap3));
}
#endif
