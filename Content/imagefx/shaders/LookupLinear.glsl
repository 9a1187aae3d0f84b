#version 300 es
// Colour lookup, pass 1 (linear space): looked up in gamma space, then back to linear.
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
    vec3 gamma = pow(clamp(color.rgb, 0.0, 1.0), vec3(1.0 / 2.2));
    fragColor = vec4(pow(texture(_ClutTex, gamma * _Scale + _Offset).rgb, vec3(2.2)), color.a);
}
#endif
