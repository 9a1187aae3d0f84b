#version 300 es
// The main texture times the vertex colour and the material colour.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform vec4 _MainTex_ST;
uniform sampler2D _MainTex;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
out vec4 color;
out vec2 uv;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv) * color; }
#endif
