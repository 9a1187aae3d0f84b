#version 300 es
precision highp float;
// What realtime GI reads of the standard surface: drawn at its second
// texture coordinate (through the lightmap scale-offset) into the GI
// system's layout, it gives the tinted main texture as albedo, no emission,
// and full coverage in alpha.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 norva_LightmapST;
uniform vec4 norva_MetaFragmentControl;
uniform float norva_OneOverOutputBoost;
uniform float norva_MaxOutputValue;
#ifdef VERTEX
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
out vec2 uv0;
void main()
{
    uv0 = _glesMultiTexCoord0.xy;
    vec2 uv = _glesMultiTexCoord1.xy * norva_LightmapST.xy + norva_LightmapST.zw;
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * uv.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * uv.y + hlslcc_mtx4x4glstate_matrix_mvp[3];
}
#endif
#ifdef FRAGMENT
in vec2 uv0;
out vec4 fragColor;
void main()
{
    vec3 albedo = clamp(texture(_MainTex, uv0).rgb * _Color.rgb * norva_OneOverOutputBoost, vec3(0.0), vec3(norva_MaxOutputValue));
    fragColor = vec4(norva_MetaFragmentControl.x > 0.0 ? albedo : vec3(0.0), 1.0);
}
#endif
