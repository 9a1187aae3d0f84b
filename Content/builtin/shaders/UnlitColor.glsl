#version 300 es
precision highp float;
// One flat colour.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
#ifdef VERTEX
in vec4 _glesVertex;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
