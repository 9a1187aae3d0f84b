#version 300 es
precision highp float;
// The lighting buffer of a camera without HDR decoded into its target:
// the buffer holds exp2(-light).
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform sampler2D _LightBuffer;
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
    vec4 encoded = texture(_LightBuffer, uv);
    fragColor = vec4(-log2(max(encoded.rgb, vec3(1.0e-4))), 1.0);
}
#endif
