#version 300 es
// Immediate-mode GUI text: glyph coverage from the font texture's alpha in
// the colours the text layout baked into the vertices, masked by the GUI
// clip texture like the GUI's textures.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4glstate_matrix_modelview0[4];
uniform vec4 hlslcc_mtx4x4norva_GUIClipTextureMatrix[4];
uniform vec4 _Color;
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
    color = _glesColor * _Color;
    uv = _glesMultiTexCoord0.xy;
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
    fragColor = vec4(color.rgb, color.a * texture(_MainTex, uv).a * ClipAlpha());
}
#endif
