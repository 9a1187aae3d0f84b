#version 300 es
// Immediate-mode GUI textures: the main texture times the vertex colour,
// masked by the GUI clip texture where the clip matrix maps the GUI position
// outside the current clip rectangle (onto the mask's zero border).
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4glstate_matrix_modelview0[4];
uniform vec4 hlslcc_mtx4x4norva_GUIClipTextureMatrix[4];
uniform vec4 _MainTex_ST;
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
out vec4 color;
out vec2 uv;
out vec2 clipUV;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    vec4 gui = hlslcc_mtx4x4glstate_matrix_modelview0[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_modelview0[1] * _glesVertex.y +
               hlslcc_mtx4x4glstate_matrix_modelview0[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_modelview0[3] * _glesVertex.w;
    clipUV = (hlslcc_mtx4x4norva_GUIClipTextureMatrix[0] * gui.x + hlslcc_mtx4x4norva_GUIClipTextureMatrix[1] * gui.y +
              hlslcc_mtx4x4norva_GUIClipTextureMatrix[2] * gui.z + hlslcc_mtx4x4norva_GUIClipTextureMatrix[3] * gui.w).xy;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
in vec2 clipUV;
out vec4 fragColor;
// An empty clip rectangle scales by infinity, which can leave no number
// at all: that, like anything off the mask, is outside.
float ClipAlpha()
{
    float mask = texture(_GUIClipTexture, clipUV).a;
    bool onMask = clipUV.x >= 0.0 && clipUV.x <= 1.0 && clipUV.y >= 0.0 && clipUV.y <= 1.0;
    return onMask ? mask : 0.0;
}
void main()
{
    vec4 c = texture(_MainTex, uv) * color;
    c.a *= ClipAlpha();
    fragColor = c;
}
#endif
