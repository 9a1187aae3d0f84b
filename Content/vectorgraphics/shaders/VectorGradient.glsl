#version 300 es
// Vector art painted from the gradient atlas. The second texture channel
// carries (strip index, shape): the strip sits at x = index * stripWidth mod
// pageWidth, y = floor(index * stripWidth / pageWidth) * stripHeight of the
// atlas page, whose layout vector is (pageWidth, pageHeight, stripWidth,
// stripHeight). The first channel places the vertex in the gradient's own
// square, where the ramp's t is worked out: x for a linear gradient (shape
// 0), twice the distance from the centre for a radial one (1), the angle
// around the centre in turns (2). The material also carries the atlas's
// parameter texture, which holds the same three values; working them out
// here saves the rasteriser a filtered read per pixel, and vector art is
// most of what a screen fills. Column 1 of a strip holds t = 0 and column
// stripWidth - 2 holds t = 1. The second channel's y is a code: shape + 4 x
// spread (0 pad, 1 reflect, 2 repeat) + 16 x the focal point's two bytes
// (x + 256 y, 128 the centre, steps of 1/254 of the square; 0 for no focal
// point); t may run past 0 and 1 before the spread folds it back. Strip 0
// is opaque white, so plain fills that name it keep their vertex colour.
// The result is premultiplied for the transparent blends. On a canvas, a
// rectangle mask's clip rectangle (canvas space) cuts it while _UseClipRect
// is set.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _GradientAtlasLayout;
uniform vec4 _ClipRect;
uniform float _UseClipRect;
uniform sampler2D _GradientAtlas;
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
// The angle of d around the centre in turns, [0, 1): a polynomial arctangent
// on the first octant (off by at most 1/30000 of a turn, far below a
// ramp column), folded out to the others.
float angleTurns(vec2 d)
{
    vec2 a = abs(d);
    float q = min(a.x, a.y) / max(max(a.x, a.y), 1e-20);
    float s = q * q;
    float r = ((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * q + q;
    r = a.y > a.x ? 1.57079633 - r : r;
    r = d.x < 0.0 ? 3.14159265 - r : r;
    r = d.y < 0.0 ? -r : r;
    return fract(r * 0.15915494 + 1.0);
}
void main()
{
    float shape = ramp.x;
    float t;
    if (shape < 0.5)
        t = uv.x;
    else if (shape < 1.5)
    {
        // The circle through the point on the way from the focus to the
        // rim: t = |p - f| / |q - f|, q on the rim (radius 0.5); without a
        // focus this is twice the distance from the centre.
        bool focused = ramp.z + ramp.w > 0.5;
        vec2 f = vec2(0.5) + (focused ? (ramp.zw - 128.0) / 254.0 : vec2(0.0));
        vec2 d = uv - f;
        vec2 e = f - vec2(0.5);
        float ed = dot(e, d);
        float dd = dot(d, d);
        float root = sqrt(max(ed * ed - dd * (dot(e, e) - 0.25), 0.0));
        t = dd / max(root - ed, 1e-6);
    }
    else
        t = angleTurns(clamp(uv, 0.0, 1.0) - vec2(0.5));
    if (shape < 1.5)
    {
        if (ramp.y > 1.5)
            t = fract(t);
        else if (ramp.y > 0.5)
            t = 1.0 - abs(mod(t, 2.0) - 1.0);
    }
    t = clamp(t, 0.0, 1.0);
    // The ramp's two neighbouring columns blended by hand: the strip's rows
    // are all alike, so a filtered read would fetch twice the texels. A
    // strip outside the page reads the page's nearest texels, as a filtered
    // read with clamped edges would.
    float x = strip.x + 1.0 + t * (_GradientAtlasLayout.z - 3.0);
    float column = floor(x);
    ivec2 last = max(ivec2(_GradientAtlasLayout.xy) - 1, ivec2(0));
    ivec2 at = clamp(ivec2(int(column), int(strip.y + floor(_GradientAtlasLayout.w * 0.5))), ivec2(0), last);
    vec4 left = texelFetch(_GradientAtlas, at, 0);
    vec4 right = texelFetch(_GradientAtlas, ivec2(min(at.x + 1, last.x), at.y), 0);
    vec4 c = mix(left, right, x - column) * color;
    if (_UseClipRect > 0.5)
    {
        vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    fragColor = vec4(c.rgb * c.a, c.a);
}
#endif
