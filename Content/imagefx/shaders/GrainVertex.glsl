// A grain cell drawn in the unit square: its noise coordinates (a cell's
// corner in the noise plus its own coordinates by the tiling) and the
// image's coordinates at the corner.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 _NoiseTex_TexelSize;
varying highp vec2 screen;
varying highp vec2 noiseR;
varying highp vec2 noiseG;
varying highp vec2 noiseB;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    screen = _glesVertex.xy;
    noiseR = _glesMultiTexCoord0.xy + _glesMultiTexCoord1.xy * _NoiseTilingPerChannel.r * _NoiseTex_TexelSize.xy;
    noiseG = _glesMultiTexCoord0.xy + _glesMultiTexCoord1.xy * _NoiseTilingPerChannel.g * _NoiseTex_TexelSize.xy;
    noiseB = _glesMultiTexCoord0.xy + _glesMultiTexCoord1.xy * _NoiseTilingPerChannel.b * _NoiseTex_TexelSize.xy;
}
#endif
#ifdef FRAGMENT
// The cell's noise, a texel a pixel, one set of coordinates a channel.
vec3 CellNoise() { return vec3(texture2D(_NoiseTex, noiseR).r, texture2D(_NoiseTex, noiseG).g, texture2D(_NoiseTex, noiseB).b); }
#endif
