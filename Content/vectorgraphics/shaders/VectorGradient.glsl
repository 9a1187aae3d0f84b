#version 300 es
// Vector art painted from the gradient atlas. The second texture channel
// carries (strip index, shape): the strip sits at x = index * stripWidth mod
// pageWidth, y = floor(index * stripWidth / pageWidth) * stripHeight of the
// atlas page, whose layout vector is (pageWidth, pageHeight, stripWidth,
// stripHeight). The first channel places the vertex in the gradient's own
// square, where the parameter texture gives the ramp's t: red for a linear
// gradient (shape 0), green for a radial one (1), blue for the angle (2).
// Column 1 of a strip holds t = 0 and column stripWidth - 2 holds t = 1.
// The second channel's y is a code: shape + 4 x spread (0 pad, 1 reflect,
// 2 repeat) + 16 x the focal point's two bytes (x + 256 y, 128 the centre,
// steps of 1/254 of the square; 0 for no focal point). Ramps that pad from
// a centred focus read the parameter texture; the others are worked out
// here, where t may run past 0 and 1 before the spread folds it back.
// Strip 0 is opaque white, so plain fills that name it keep their vertex
// colour. The result is premultiplied for the transparent blends. On a
// canvas, a rectangle mask's clip rectangle (canvas space) cuts it while
// _UseClipRect is set.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _GradientAtlasLayout;
uniform vec4 _ClipRect;
uniform float _UseClipRect;
uniform sampler2D _GradientAtlas;
uniform sampler2D _GradientParameters;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
out vec4 color;
out vec2 uv;
out vec2 canvasPosition;
flat out vec2 strip;
flat out vec4 ramp;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
    canvasPosition = _glesVertex.xy;
    float start = floor(_glesMultiTexCoord1.x + 0.5) * _GradientAtlasLayout.z;
    float row = floor(start / max(_GradientAtlasLayout.x, 1.0));
    strip = vec2(start - row * _GradientAtlasLayout.x, row * _GradientAtlasLayout.w);
    float code = floor(_glesMultiTexCoord1.y + 0.5);
    float focal = floor(code / 16.0);
    ramp = vec4(mod(code, 4.0), mod(floor(code / 4.0), 4.0), mod(focal, 256.0), floor(focal / 256.0));
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
in vec2 canvasPosition;
flat in vec2 strip;
flat in vec4 ramp;
out vec4 fragColor;
void main()
{
    vec3 parameters = texture(_GradientParameters, clamp(uv, 0.0, 1.0)).rgb;
    float shape = ramp.x;
    bool focused = ramp.z + ramp.w > 0.5;
    float t = shape < 0.5 ? parameters.r : (shape < 1.5 ? parameters.g : parameters.b);
    if (shape < 1.5 && (ramp.y > 0.5 || focused))
    {
        if (shape < 0.5)
            t = uv.x;
        else
        {
            // The circle through the point on the way from the focus to the
            // rim: t = |p - f| / |q - f|, q on the rim (radius 0.5).
            vec2 f = vec2(0.5) + (focused ? (ramp.zw - 128.0) / 254.0 : vec2(0.0));
            vec2 d = uv - f;
            vec2 e = f - vec2(0.5);
            float ed = dot(e, d);
            float dd = dot(d, d);
            float root = sqrt(max(ed * ed - dd * (dot(e, e) - 0.25), 0.0));
            t = dd / max(root - ed, 1e-6);
        }
        if (ramp.y > 1.5)
            t = fract(t);
        else if (ramp.y > 0.5)
            t = 1.0 - abs(mod(t, 2.0) - 1.0);
        t = clamp(t, 0.0, 1.0);
    }
    vec2 texel = vec2(strip.x + 1.5 + t * (_GradientAtlasLayout.z - 3.0), strip.y + _GradientAtlasLayout.w * 0.5);
    vec4 c = texture(_GradientAtlas, texel / _GradientAtlasLayout.xy) * color;
    if (_UseClipRect > 0.5)
    {
        vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    fragColor = vec4(c.rgb * c.a, c.a);
}
#endif
