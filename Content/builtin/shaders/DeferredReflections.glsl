#version 300 es
precision highp float;
// Per-pixel reflections of a deferred camera. REFLECT: the specular colour
// of the G-buffer (target 1) times the cube map seen along the view ray
// reflected about the pixel's normal, for the pixels inside the probe's box
// (the default reflection's box is endless). COMPOSITE: the reflections
// texture into the lighting buffer (without HDR it holds exp2(-light), so
// the pass multiplies exp2(-reflection) in).
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_CameraInvProjection[4];
uniform vec4 hlslcc_mtx4x4norva_CameraToWorld[4];
uniform vec4 _ScreenParams;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 norva_SpecCube0_HDR;
uniform vec4 norva_SpecCube0_BoxMin;
uniform vec4 norva_SpecCube0_BoxMax;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture1;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraReflectionsTexture;
uniform samplerCube norva_SpecCube0;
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
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
#if defined(COMPOSITE)
    vec3 reflection = texture(_CameraReflectionsTexture, uv).rgb;
#ifdef NORVA_HDR_ON
    fragColor = vec4(reflection, 0.0);
#else
    fragColor = vec4(exp2(-reflection), 1.0);
#endif
#else
    float depth = texture(_CameraDepthTexture, uv).r;
    vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = hlslcc_mtx4x4norva_CameraInvProjection[0] * clip.x + hlslcc_mtx4x4norva_CameraInvProjection[1] * clip.y +
                hlslcc_mtx4x4norva_CameraInvProjection[2] * clip.z + hlslcc_mtx4x4norva_CameraInvProjection[3];
    view /= view.w;
    // The camera's own transform: its forward axis is +z, the view's -z.
    vec3 world = (hlslcc_mtx4x4norva_CameraToWorld[0] * view.x + hlslcc_mtx4x4norva_CameraToWorld[1] * view.y -
                  hlslcc_mtx4x4norva_CameraToWorld[2] * view.z + hlslcc_mtx4x4norva_CameraToWorld[3]).xyz;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    vec3 direction = reflect(normalize(world - _WorldSpaceCameraPos.xyz), normal);
    vec4 cube = texture(norva_SpecCube0, direction);
    vec3 colour = cube.rgb * norva_SpecCube0_HDR.x * specular;
    bool inside = all(greaterThanEqual(world, norva_SpecCube0_BoxMin.xyz)) && all(lessThanEqual(world, norva_SpecCube0_BoxMax.xyz));
    fragColor = vec4(colour, inside && depth < 1.0 ? 1.0 : 0.0);
#endif
}
#endif
