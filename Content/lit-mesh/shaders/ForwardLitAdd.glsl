#version 300 es
precision highp float;
// One additional pixel light, added to what the base pass drew: a point
// light falls off through the attenuation texture by the squared distance
// in its range.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToLight[4];
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceCameraPos;
uniform sampler2D _LightTexture0;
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
    if (dot(normal, _WorldSpaceCameraPos.xyz - worldPosition) < 0.0)
        normal = -normal;
    vec4 lightCoord = hlslcc_mtx4x4norva_WorldToLight[0] * worldPosition.x + hlslcc_mtx4x4norva_WorldToLight[1] * worldPosition.y +
                      hlslcc_mtx4x4norva_WorldToLight[2] * worldPosition.z + hlslcc_mtx4x4norva_WorldToLight[3];
#if defined(DIRECTIONAL)
    vec3 toLight = _WorldSpaceLightPos0.xyz;
    float attenuation = 1.0;
#else
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition);
    float attenuation = texture(_LightTexture0, vec2(dot(lightCoord.xyz, lightCoord.xyz), 0.5)).a;
#endif
    float diffuse = max(dot(normal, toLight), 0.0);
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * (diffuse * attenuation), 0.0);
}
#endif
