#version 100
// Ambient obscurance, pass 0: eleven taps on a spiral around each pixel,
// each counting how far it rises over the surface's tangent plane.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/DepthCommon.glsl"
#include "shaders/BlitVertex.glsl"
#include "shaders/ObscuranceCommon.glsl"
#ifdef FRAGMENT
void main()
{
    // On a depth texel's centre, as the taps are: drawn at half size a
    // pixel's centre is a corner between four depth texels, and a position
    // placed there with the depth of one of them stands off a sloping floor
    // by half a texel's depth, which the taps would read as obscurance.
    highp vec2 texel = 1.0 / _ScreenParams.xy;
    highp vec2 at0 = (floor(uv * _ScreenParams.xy) + 0.5) * texel;
    highp vec3 centre = ViewPosition(at0);
    // The far plane (sky or clear colour) is never obscured.
    if (Linear01Depth(RawDepth(at0)) > 0.9999)
    {
        gl_FragColor = vec4(0.0);
        return;
    }
    // Of the differences to both neighbours, the smaller: a neighbour across
    // a silhouette would tilt the normal.
    highp vec3 right = ViewPosition(at0 + vec2(texel.x, 0.0)) - centre;
    highp vec3 left = centre - ViewPosition(at0 - vec2(texel.x, 0.0));
    highp vec3 up = ViewPosition(at0 + vec2(0.0, texel.y)) - centre;
    highp vec3 down = centre - ViewPosition(at0 - vec2(0.0, texel.y));
    highp vec3 dx = abs(right.z) < abs(left.z) ? right : left;
    highp vec3 dy = abs(up.z) < abs(down.z) ? up : down;
    highp vec3 normal = normalize(cross(dy, dx));
    if (normal.z > 0.0)
        normal = -normal;
    highp float angle = texture2D(_RandomTexture, at0 * _ScreenParams.xy / 64.0).r * 6.2831853 + dot(floor(at0 * _ScreenParams.xy), vec2(3.1, 4.7));
    // The radius in pixels at the centre's depth: the projection's vertical
    // scale times half the screen height (the projection values carry both).
    highp float screenRadius = _Radius / abs(_ProjInfo.y) / max(centre.z, 0.01);
    highp float sum = 0.0;
    for (int i = 0; i < 11; ++i)
    {
        highp float alpha = (float(i) + 0.5) / 11.0;
        highp float a = alpha * 7.0 * 6.2831853 / 11.0 + angle;
        // On a pixel's centre: the depth read there is that pixel's, and the
        // position must be where it was drawn.
        highp vec2 at = (floor((at0 + vec2(cos(a), sin(a)) * alpha * screenRadius * texel) * _ScreenParams.xy) + 0.5) * texel;
        highp vec3 v = ViewPosition(at) - centre;
        highp float vv = dot(v, v);
        highp float vn = dot(v, normal);
        // Near taps count fully, those at the radius not at all.
        sum += max(1.0 - vv / _Radius2, 0.0) * max(vn - 0.002 * centre.z, 0.0) / sqrt(vv + 0.0001);
    }
    highp float ao = clamp(12.0 * _Intensity * sum / 11.0, 0.0, 1.0);
    gl_FragColor = vec4(ao, ao, ao, 1.0);
}
#endif
