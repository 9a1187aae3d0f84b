#version 300 es
// The view-space normal, stereographically projected into two channels,
// and the linear depth over the far plane, split into two 8-bit halves.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4glstate_matrix_modelview0[4];
uniform vec4 hlslcc_mtx4x4glstate_matrix_invtrans_modelview0[4];
uniform vec4 _ProjectionParams;
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
out vec4 normalDepth;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    vec3 normal = hlslcc_mtx4x4glstate_matrix_invtrans_modelview0[0].xyz * _glesNormal.x +
                  hlslcc_mtx4x4glstate_matrix_invtrans_modelview0[1].xyz * _glesNormal.y +
                  hlslcc_mtx4x4glstate_matrix_invtrans_modelview0[2].xyz * _glesNormal.z;
    float viewZ = (hlslcc_mtx4x4glstate_matrix_modelview0[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_modelview0[1] * _glesVertex.y +
                   hlslcc_mtx4x4glstate_matrix_modelview0[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_modelview0[3] * _glesVertex.w).z;
    normalDepth = vec4(normal, -viewZ * _ProjectionParams.w);
}
#endif
#ifdef FRAGMENT
in vec4 normalDepth;
out vec4 fragColor;
void main()
{
    // A mesh without normals counts as facing the camera.
    float len = length(normalDepth.xyz);
    vec3 n = len > 0.0 ? normalDepth.xyz / len : vec3(0.0, 0.0, 1.0);
    vec2 normal = n.xy / (max(n.z + 1.0, 1e-4) * 1.7777) * 0.5 + 0.5;
    vec2 depth = fract(vec2(1.0, 255.0) * clamp(normalDepth.w, 0.0, 1.0));
    depth.x -= depth.y / 255.0;
    fragColor = vec4(normal, depth);
}
#endif
