#version 300 es
// Vector art filled with plain colours: the vertex colour, premultiplied for
// the one/one-minus-source-alpha blend of the transparent kinds.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
out vec4 color;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    color = _glesColor;
}
#endif
#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main()
{
    fragColor = vec4(color.rgb * color.a, color.a);
}
#endif
