#version 100
// Sepia tone: the colour through the sepia matrix, clamped; the alpha kept.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
void main()
{
    vec4 original = texture2D(_MainTex, uv);
    mat3 sepia = mat3(0.393, 0.349, 0.272,
                      0.769, 0.686, 0.534,
                      0.189, 0.168, 0.131);
    gl_FragColor = vec4(clamp(sepia * original.rgb, 0.0, 1.0), original.a);
}
#endif
