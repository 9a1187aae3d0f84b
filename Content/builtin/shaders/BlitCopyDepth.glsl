#version 300 es
precision highp float;
// Copies a depth texture into the target's depth: each pixel takes the
// source's depth as its own (the colour is left as it is).
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _MainTex_ST;
uniform highp sampler2D _MainTex;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out vec2 uv;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 fragColor;
void main()
{
    gl_FragDepth = texture(_MainTex, uv).r;
    fragColor = vec4(0.0);
}
#endif
