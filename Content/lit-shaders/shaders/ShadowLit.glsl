#version 300 es
precision highp float;
// Diffuse lighting by the main directional light and the ambient light in
// the base pass, by one more spot, point or directional light in the
// additive pass.
// With SHADOWS_DEPTH the pass's light is taken away where its map holds a
// caster nearer the light than the pixel (a depth map, compared here);
// with SHADOWS_SCREEN the light's share is read from the screen-space mask
// its cascaded map was resolved into; with SHADOWS_CUBE a point light's
// distance cube is compared. With SHADOWS_SOFT the lookup is filtered:
// four taps half a texel apart (the light's sampling offsets), each
// weighing the four map texels around it by distance, so the edge fades
// over about two texels instead of stepping; a point light's cube (whose
// packed distances cannot be blended) takes four taps about one texel
// apart.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToShadow0[4];
#if defined(SPOT) || defined(POINT)
uniform vec4 hlslcc_mtx4x4norva_WorldToLight[4];
uniform sampler2D _LightTextureB0;
#if defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#endif
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_SOFT)
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
#endif
uniform vec4 norva_SHAr;
uniform vec4 norva_SHAg;
uniform vec4 norva_SHAb;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform vec4 _ScreenParams;
#ifdef VERTEX
in vec4 _glesVertex;
out vec3 worldPosition;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    worldPosition = (hlslcc_mtx4x4norva_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4norva_ObjectToWorld[1] * _glesVertex.y +
                     hlslcc_mtx4x4norva_ObjectToWorld[2] * _glesVertex.z + hlslcc_mtx4x4norva_ObjectToWorld[3] * _glesVertex.w).xyz;
}
#endif
#ifdef FRAGMENT
in vec3 worldPosition;
out vec4 fragColor;
#include "shaders/ShadowLookup.glsl"
void main()
{
    vec3 normal = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    if (dot(normal, _WorldSpaceCameraPos.xyz - worldPosition) < 0.0)
        normal = -normal;
    float attenuation = 1.0;
#if defined(SHADOWS_DEPTH)
    vec4 shadowCoord = hlslcc_mtx4x4norva_WorldToShadow0[0] * worldPosition.x + hlslcc_mtx4x4norva_WorldToShadow0[1] * worldPosition.y +
                       hlslcc_mtx4x4norva_WorldToShadow0[2] * worldPosition.z + hlslcc_mtx4x4norva_WorldToShadow0[3];
    attenuation = mix(_LightShadowData.x, 1.0, LitShare(shadowCoord.xyz / shadowCoord.w));
#elif defined(SHADOWS_SCREEN)
    attenuation = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
#elif defined(SHADOWS_CUBE)
    attenuation = mix(_LightShadowData.x, 1.0, LitShare(worldPosition - _LightPositionRange.xyz));
#endif
#if defined(SPOT) || defined(POINT)
    // An additional spot or point light, from its position: it falls off by
    // the squared distance over its range through the attenuation texture,
    // a spot light within its cone through the cookie, as the deferred light
    // passes light it.
    vec4 lightCoord = hlslcc_mtx4x4norva_WorldToLight[0] * worldPosition.x + hlslcc_mtx4x4norva_WorldToLight[1] * worldPosition.y +
                      hlslcc_mtx4x4norva_WorldToLight[2] * worldPosition.z + hlslcc_mtx4x4norva_WorldToLight[3];
    attenuation *= texture(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz), 0.5)).a;
#if defined(SPOT)
    attenuation *= lightCoord.w > 0.0 ? texture(_LightTexture0, lightCoord.xy / lightCoord.w + 0.5).w : 0.0;
#endif
    float diffuse = max(dot(normal, normalize(_WorldSpaceLightPos0.xyz - worldPosition)), 0.0);
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * diffuse * attenuation, 0.0);
#elif defined(DIRECTIONAL)
    float diffuse = max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0);
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * diffuse * attenuation, 0.0);
#else
    vec3 ambient = vec3(norva_SHAr.w, norva_SHAg.w, norva_SHAb.w);
    float diffuse = _WorldSpaceLightPos0.w == 0.0 ? max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0) : 0.0;
    fragColor = vec4(_Color.rgb * (ambient + _LightColor0.rgb * diffuse * attenuation), _Color.a);
#endif
}
#endif
