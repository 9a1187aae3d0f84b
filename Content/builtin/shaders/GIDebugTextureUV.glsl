#version 300 es
precision highp float;
// A GI texture drawn flat for inspection: RGBM texels are decoded when
// _Decode_HDR.x is positive (colour x (x * alpha^y)), and linear values are
// brought to the screen's gamma when the project renders in gamma space.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Decode_HDR;
uniform float _ConvertToLinearSpace;
uniform float _StaticUV1;
uniform vec4 norva_LightmapST;
uniform vec4 norva_DynamicLightmapST;
uniform sampler2D _MainTex;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out vec2 uv;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    vec4 st = _StaticUV1 > 0.5 ? norva_LightmapST : norva_DynamicLightmapST;
    uv = _glesMultiTexCoord0.xy * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 texel = texture(_MainTex, uv);
    vec3 colour = _Decode_HDR.x > 0.0 ? texel.rgb * (_Decode_HDR.x * pow(texel.a, _Decode_HDR.y)) : texel.rgb;
    if (_ConvertToLinearSpace > 0.5)
        colour = pow(max(colour, vec3(0.0)), vec3(1.0 / 2.2));
    fragColor = vec4(colour, 1.0);
}
#endif
