#version 300 es
precision highp float;
// One face of a cube render texture drawn as a mix of two cubemaps: each
// quad corner carries the direction through that corner of the face.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform samplerCube _TexA;
uniform samplerCube _TexB;
uniform float _value;
uniform float _Level;
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out vec3 direction;
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    direction = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
in vec3 direction;
out vec4 fragColor;
void main() { fragColor = mix(textureLod(_TexA, direction, _Level), textureLod(_TexB, direction, _Level), _value); }
#endif
