#version 300 es
// Text: glyph coverage from the font texture's alpha, coloured by the vertex
// and the material.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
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
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(color.rgb, color.a * texture(_MainTex, uv).a); }
#endif
