#version 300 es
precision highp float;
// The depth-normals texture of a deferred camera, made from its depth copy
// and the G-buffer's world normals in the encoding the depth-normals
// shader writes: the view-space normal stereographically projected into
// two channels, the linear depth over the far plane in two 8-bit halves.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_CameraInvProjection[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToCamera[4];
uniform vec4 _ProjectionParams;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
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
    float depth = texture(_CameraDepthTexture, uv).r;
    vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = hlslcc_mtx4x4norva_CameraInvProjection[0] * clip.x + hlslcc_mtx4x4norva_CameraInvProjection[1] * clip.y +
                hlslcc_mtx4x4norva_CameraInvProjection[2] * clip.z + hlslcc_mtx4x4norva_CameraInvProjection[3];
    float linear = clamp(-view.z / view.w * _ProjectionParams.w, 0.0, 1.0);
    vec3 world = texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0;
    // The camera's own axes: its view looks down -z.
    vec3 n = (hlslcc_mtx4x4norva_WorldToCamera[0].xyz * world.x + hlslcc_mtx4x4norva_WorldToCamera[1].xyz * world.y +
              hlslcc_mtx4x4norva_WorldToCamera[2].xyz * world.z) * vec3(1.0, 1.0, -1.0);
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 0.0, 1.0);
    vec2 normal = n.xy / (max(n.z + 1.0, 1e-4) * 1.7777) * 0.5 + 0.5;
    vec2 encoded = fract(vec2(1.0, 255.0) * linear);
    encoded.x -= encoded.y / 255.0;
    fragColor = depth < 1.0 ? vec4(normal, encoded) : vec4(0.5, 0.5, 1.0, 1.0);
}
#endif
