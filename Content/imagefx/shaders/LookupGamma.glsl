#version 300 es
// Colour lookup, pass 0 (gamma space): the colour looked up in the volume, its texel centres spanned.
#include "shaders/ImageEffectNames.glsl"
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out highp vec2 uv;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
in highp vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 color = texture(_MainTex, uv);
    fragColor = vec4(texture(_ClutTex, clamp(color.rgb, 0.0, 1.0) * _Scale + _Offset).rgb, color.a);
}
#endif
