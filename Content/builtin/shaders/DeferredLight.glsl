#version 300 es
precision highp float;
// One light added to the lighting buffer from the G-buffer: the surface's
// world position comes back from the depth copy through the camera's
// inverse projection, its albedo and normal from targets 0 and 2. Point and
// spot lights fall off by their squared distance over the range through
// the attenuation texture, spot lights within their cone through the
// cookie. With SHADOWS_DEPTH the main directional light or a spot light is
// taken away where its shadow map holds a caster nearer the light than the
// pixel, with SHADOWS_CUBE a point light where its distance cube holds a
// nearer caster; with SHADOWS_SCREEN the directional light's share comes
// from the screen-space mask its cascaded map was resolved into. With
// SHADOWS_SOFT the map lookups are filtered as the forward receivers filter
// them (four bilinear-weighted taps, four cube taps). Without
// HDR the buffer holds exp2(-light), so the pass multiplies its own
// exp2(-light) in; with HDR it adds.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_CameraInvProjection[4];
uniform vec4 hlslcc_mtx4x4norva_CameraToWorld[4];
uniform vec4 _ScreenParams;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_SOFT)
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
#endif
uniform vec4 hlslcc_mtx4x4norva_WorldToShadow0[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToLight[4];
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture0;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
#if defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
#ifdef VERTEX
in vec4 _glesVertex;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
#include "shaders/ShadowLookup.glsl"
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float depth = texture(_CameraDepthTexture, uv).r;
    vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = hlslcc_mtx4x4norva_CameraInvProjection[0] * clip.x + hlslcc_mtx4x4norva_CameraInvProjection[1] * clip.y +
                hlslcc_mtx4x4norva_CameraInvProjection[2] * clip.z + hlslcc_mtx4x4norva_CameraInvProjection[3];
    view /= view.w;
    // The camera's own transform: its forward axis is +z, the view's -z.
    vec3 world = (hlslcc_mtx4x4norva_CameraToWorld[0] * view.x + hlslcc_mtx4x4norva_CameraToWorld[1] * view.y -
                  hlslcc_mtx4x4norva_CameraToWorld[2] * view.z + hlslcc_mtx4x4norva_CameraToWorld[3]).xyz;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#if defined(SHADOWS_SCREEN)
    attenuation = texture(_ShadowMapTexture, uv).r;
#endif
#else
    vec3 offset = _LightPos.xyz - world;
    vec3 toLight = normalize(offset);
    float attenuation = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w, 0.5)).a;
#if defined(SPOT)
    // The cone through the cookie: only in front of the light.
    vec4 lightCoord = hlslcc_mtx4x4norva_WorldToLight[0] * world.x + hlslcc_mtx4x4norva_WorldToLight[1] * world.y +
                      hlslcc_mtx4x4norva_WorldToLight[2] * world.z + hlslcc_mtx4x4norva_WorldToLight[3];
    attenuation *= lightCoord.w > 0.0 ? texture(_LightTexture0, lightCoord.xy / lightCoord.w + 0.5).w : 0.0;
#endif
#if defined(SHADOWS_CUBE)
    attenuation *= mix(_LightShadowData.x, 1.0, LitShare(world - _LightPositionRange.xyz));
#endif
#endif
#if defined(SHADOWS_DEPTH)
    vec4 shadowCoord = hlslcc_mtx4x4norva_WorldToShadow0[0] * world.x + hlslcc_mtx4x4norva_WorldToShadow0[1] * world.y +
                       hlslcc_mtx4x4norva_WorldToShadow0[2] * world.z + hlslcc_mtx4x4norva_WorldToShadow0[3];
    attenuation *= mix(_LightShadowData.x, 1.0, LitShare(shadowCoord.xyz / shadowCoord.w));
#endif
    vec3 light = albedo * _LightColor.rgb * (max(dot(normal, toLight), 0.0) * attenuation);
#ifdef NORVA_HDR_ON
    fragColor = vec4(light, 0.0);
#else
    fragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
