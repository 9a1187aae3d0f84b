#version 300 es
// Sprites: texture times vertex and material colour, premultiplied for the
// one/one-minus-source-alpha blend; PIXELSNAP_ON snaps vertices to pixels.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform vec4 _ScreenParams;
uniform sampler2D _MainTex;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
out vec4 color;
out vec2 uv;
void main()
{
    vec4 position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                    hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
#ifdef PIXELSNAP_ON
    vec2 halfScreen = _ScreenParams.xy * 0.5;
    position.xy = floor(position.xy / position.w * halfScreen + 0.5) / halfScreen * position.w;
#endif
    gl_Position = position;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 c = texture(_MainTex, uv) * color;
    fragColor = vec4(c.rgb * c.a, c.a);
}
#endif
