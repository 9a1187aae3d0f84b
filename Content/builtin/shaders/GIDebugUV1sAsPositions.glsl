#version 300 es
precision highp float;
// A mesh's lightmap layout: every vertex placed at its second texture
// coordinate through the realtime (or, with _StaticUV1, the baked) lightmap
// scale-offset, over a unit square projection, in one blended colour.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform float _StaticUV1;
uniform vec4 norva_LightmapST;
uniform vec4 norva_DynamicLightmapST;
#ifdef VERTEX
in vec4 _glesMultiTexCoord1;
void main()
{
    vec4 st = _StaticUV1 > 0.5 ? norva_LightmapST : norva_DynamicLightmapST;
    vec2 uv = _glesMultiTexCoord1.xy * st.xy + st.zw;
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * uv.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * uv.y + hlslcc_mtx4x4glstate_matrix_mvp[3];
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
