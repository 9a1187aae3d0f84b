#version 300 es
// UI elements: the main texture (plus the sample offset that shows an
// alpha-only texture as white) times the vertex and material colour, cut
// to the clip rectangle in canvas space while _UseClipRect is set.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform vec4 _TextureSampleAdd;
uniform vec4 _ClipRect;
uniform float _UseClipRect;
uniform sampler2D _MainTex;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
out vec4 color;
out vec2 uv;
out vec2 canvasPosition;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
    canvasPosition = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
in vec2 canvasPosition;
out vec4 fragColor;
void main()
{
    vec4 c = (texture(_MainTex, uv) + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    fragColor = c;
}
#endif
