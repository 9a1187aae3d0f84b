#version 300 es
precision highp float;
// The G-buffer pass of the lit and shadowed diffuse surfaces: their albedo
// (target 0), no specular (1), the flat camera-facing normal (2) and the
// ambient light they get (3; without HDR stored as exp2(-light), the
// lighting buffer's encoding). A shadow is the light pass's.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 _Color;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 norva_SHAr;
uniform vec4 norva_SHAg;
uniform vec4 norva_SHAb;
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
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 specular;
layout(location = 2) out vec4 normal;
layout(location = 3) out vec4 emission;
void main()
{
    vec3 n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    if (dot(n, _WorldSpaceCameraPos.xyz - worldPosition) < 0.0)
        n = -n;
    albedo = vec4(_Color.rgb, 1.0);
    specular = vec4(0.0);
    normal = vec4(n * 0.5 + 0.5, 1.0);
    vec3 ambient = _Color.rgb * vec3(norva_SHAr.w, norva_SHAg.w, norva_SHAb.w);
#ifdef NORVA_HDR_ON
    emission = vec4(ambient, 1.0);
#else
    emission = vec4(exp2(-ambient), 1.0);
#endif
}
#endif
