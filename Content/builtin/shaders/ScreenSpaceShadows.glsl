#version 300 es
precision highp float;
// A directional light's cascaded shadow map resolved over the screen: each
// pixel's world position, rebuilt from the camera depth texture and the
// ray to its far-plane point, is looked up in the cascade that holds it
// (by the cascades' spheres with SHADOWS_SPLIT_SPHERES, else by view
// depth). The mask keeps the light's share: 1 lit, the shadow strength's
// remainder in shadow. With SHADOWS_SOFT (the soft filter pass) the
// lookup averages a 5 x 5 block of map texels, so the edge fades over a few
// texels instead of stepping.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_CameraToWorld[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToShadow0[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToShadow1[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToShadow2[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToShadow3[4];
uniform vec4 _ProjectionParams;
uniform vec4 norva_OrthoParams;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 norva_ShadowSplitSpheres0;
uniform vec4 norva_ShadowSplitSpheres1;
uniform vec4 norva_ShadowSplitSpheres2;
uniform vec4 norva_ShadowSplitSpheres3;
uniform vec4 norva_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
in vec3 _glesNormal;
out vec2 uv;
out vec3 ray;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
in vec3 ray;
out vec4 fragColor;
vec4 ToShadow(vec4 m[4], vec3 p)
{
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
}
float LitShare(vec3 coord)
{
#if defined(SHADOWS_SOFT)
    vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            lit += coord.z <= texture(_ShadowMapTexture, coord.xy + vec2(float(x), float(y)) * texel).r ? 1.0 : 0.0;
    return lit / 25.0;
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
void main()
{
    float near = _ProjectionParams.y;
    float far = _ProjectionParams.z;
    float depth = texture(_CameraDepthTexture, uv).r;
    // The ray is in camera space (z forward): perspective views scale it by
    // the linear depth, orthographic ones keep its x and y.
    vec3 view;
    if (norva_OrthoParams.w > 0.5)
        view = vec3(ray.xy, near + depth * (far - near));
    else
    {
        float ndc = depth * 2.0 - 1.0;
        view = ray * (2.0 * near / (far + near - ndc * (far - near)));
    }
    // The built-in camera-to-world takes camera space with z forward too.
    vec3 world = (hlslcc_mtx4x4norva_CameraToWorld[0] * view.x + hlslcc_mtx4x4norva_CameraToWorld[1] * view.y +
                  hlslcc_mtx4x4norva_CameraToWorld[2] * view.z + hlslcc_mtx4x4norva_CameraToWorld[3]).xyz;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = world - norva_ShadowSplitSpheres0.xyz;
    vec3 d1 = world - norva_ShadowSplitSpheres1.xyz;
    vec3 d2 = world - norva_ShadowSplitSpheres2.xyz;
    vec3 d3 = world - norva_ShadowSplitSpheres3.xyz;
    vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), norva_ShadowSplitSqRadii));
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    vec4 weights = inside;
#else
    vec4 z = vec4(view.z);
    vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
    vec4 coord = ToShadow(hlslcc_mtx4x4norva_WorldToShadow0, world) * weights.x + ToShadow(hlslcc_mtx4x4norva_WorldToShadow1, world) * weights.y +
                 ToShadow(hlslcc_mtx4x4norva_WorldToShadow2, world) * weights.z + ToShadow(hlslcc_mtx4x4norva_WorldToShadow3, world) * weights.w;
    float lit = 1.0;
    if (dot(weights, vec4(1.0)) > 0.0)
        lit = LitShare(coord.xyz);
    fragColor = vec4(mix(_LightShadowData.x, 1.0, lit));
}
#endif
