#version 300 es
precision highp float;
// The legacy deferred base pass of the forward-lit diffuse surface: its
// flat camera-facing normal, with no specular power.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 _WorldSpaceCameraPos;
#ifdef VERTEX
in vec4 _glesVertex;
out vec3 worldPosition;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    worldPosition = (hlslcc_mtx4x4norva_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4norva_ObjectToWorld[1] * _glesVertex.y +
                     hlslcc_mtx4x4norva_ObjectToWorld[2] * _glesVertex.z + hlslcc_mtx4x4norva_ObjectToWorld[3] * _glesVertex.w).xyz;
}
#endif
#ifdef FRAGMENT
in vec3 worldPosition;
out vec4 fragColor;
void main()
{
    vec3 n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    if (dot(n, _WorldSpaceCameraPos.xyz - worldPosition) < 0.0)
        n = -n;
    fragColor = vec4(n * 0.5 + 0.5, 0.0);
}
#endif
