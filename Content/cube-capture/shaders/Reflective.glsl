#version 300 es
precision highp float;
// A flat mirror: the view ray reflected about the surface's normal reads the
// cube texture.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 _WorldSpaceCameraPos;
uniform samplerCube _Cube;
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
    vec3 normal = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    vec3 view = normalize(worldPosition - _WorldSpaceCameraPos.xyz);
    if (dot(normal, view) > 0.0)
        normal = -normal;
    fragColor = vec4(texture(_Cube, reflect(view, normal)).rgb, 1.0);
}
#endif
