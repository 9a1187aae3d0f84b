#version 300 es
precision highp float;
// Depth only: the shadow map keeps the nearest caster surface seen from the
// light, pushed away from it by the light's depth bias.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 norva_LightShadowBias;
#ifdef VERTEX
in vec4 _glesVertex;
void main()
{
    vec4 position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                    hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    // Directional maps (y 1) are orthographic: the bias moves depth alike
    // everywhere. A spot map's bias is in clip space, shrinking with
    // distance as its depth steps do.
    position.z += norva_LightShadowBias.y == 1.0 ? norva_LightShadowBias.x * position.w : norva_LightShadowBias.x;
    gl_Position = position;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main()
{
    fragColor = vec4(0.0);
}
#endif
