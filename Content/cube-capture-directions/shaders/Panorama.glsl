#version 300 es
precision highp float;
// The whole sphere of directions around the probe, unrolled: across the
// quad the longitude runs from -180 to 180 degrees (0 looks along +Z, 90
// along +X) and up it the latitude from -90 to 90 degrees.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform samplerCube _Cube;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out vec2 uv;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 fragColor;
void main()
{
    float longitude = (uv.x * 2.0 - 1.0) * 3.14159265;
    float latitude = (uv.y - 0.5) * 3.14159265;
    vec3 direction = vec3(cos(latitude) * sin(longitude), sin(latitude), cos(latitude) * cos(longitude));
    fragColor = vec4(texture(_Cube, direction).rgb, 1.0);
}
#endif
