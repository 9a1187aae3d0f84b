// A multi-tap blit's quad: four sets of coordinates, one a tap.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
varying highp vec2 tap0;
varying highp vec2 tap1;
varying highp vec2 tap2;
varying highp vec2 tap3;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
attribute vec4 _glesMultiTexCoord3;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    tap0 = _glesMultiTexCoord0.xy;
    tap1 = _glesMultiTexCoord1.xy;
    tap2 = _glesMultiTexCoord2.xy;
    tap3 = _glesMultiTexCoord3.xy;
}
#endif
