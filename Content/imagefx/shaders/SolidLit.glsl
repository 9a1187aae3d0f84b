#version 100
// The depth effects' test objects: their colour lit by one fixed light from
// above and the left, so that faces meeting at a crease differ.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform lowp vec4 _Color;
varying mediump vec3 normal;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    normal = hlslcc_mtx4x4norva_ObjectToWorld[0].xyz * _glesNormal.x + hlslcc_mtx4x4norva_ObjectToWorld[1].xyz * _glesNormal.y +
             hlslcc_mtx4x4norva_ObjectToWorld[2].xyz * _glesNormal.z;
}
#endif
#ifdef FRAGMENT
void main()
{
    mediump float lit = max(dot(normalize(normal), normalize(vec3(-0.4, 0.8, -0.45))), 0.0);
    gl_FragColor = vec4(_Color.rgb * (0.5 + 0.5 * lit), 1.0);
}
#endif
