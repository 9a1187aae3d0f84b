#version 300 es
precision highp float;
// The legacy deferred final pass of the forward-lit diffuse surface: its
// albedo times the ambient light and the light buffer's light (which holds
// exp2(-light) without HDR).
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _Color;
uniform vec4 _ScreenParams;
uniform vec4 norva_SHAr;
uniform vec4 norva_SHAg;
uniform vec4 norva_SHAb;
uniform sampler2D _LightBuffer;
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
    vec3 encoded = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef NORVA_HDR_ON
    vec3 light = encoded;
#else
    vec3 light = -log2(max(encoded, vec3(1.0e-4)));
#endif
    vec3 ambient = vec3(norva_SHAr.w, norva_SHAg.w, norva_SHAb.w);
    fragColor = vec4(_Color.rgb * (ambient + light), _Color.a);
}
#endif
