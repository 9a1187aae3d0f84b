#version 300 es
// Vertex colour times the material colour.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
out vec4 color;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    color = _glesColor * _Color;
}
#endif
#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
#endif
