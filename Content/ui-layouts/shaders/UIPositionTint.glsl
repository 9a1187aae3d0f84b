#version 300 es
// UI elements tinted across their width: the second texture coordinate
// carries each vertex's position in the graphic's own space (a position-
// as-UV1 effect writes it), and the tint runs from _LeftColor at the span's
// start to _RightColor at its end. Without the effect every vertex reads
// (0, 0) and the graphic takes the start colour.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform vec4 _LeftColor;
uniform vec4 _RightColor;
uniform vec4 _Span;
uniform vec4 _TextureSampleAdd;
uniform vec4 _ClipRect;
uniform float _UseClipRect;
uniform sampler2D _MainTex;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
out vec4 color;
out vec2 uv;
out float along;
out vec2 canvasPosition;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
    // A zero width keeps the start colour rather than dividing by zero.
    along = _Span.y != 0.0 ? (_glesMultiTexCoord1.x - _Span.x) / _Span.y : 0.0;
    canvasPosition = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
in float along;
in vec2 canvasPosition;
out vec4 fragColor;
void main()
{
    vec4 tint = mix(_LeftColor, _RightColor, clamp(along, 0.0, 1.0));
    vec4 c = (texture(_MainTex, uv) + _TextureSampleAdd) * color * tint;
    if (_UseClipRect > 0.5)
    {
        vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    fragColor = c;
}
#endif
