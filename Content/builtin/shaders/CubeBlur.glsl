#version 300 es
precision highp float;
// One face of the next mip level of a cubemap, blurred from the level above:
// a box of taps around the face direction, _Radius texels of the level being
// drawn (_Texel is its texel size) to each side, weighted by a tent falloff.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform samplerCube _MainTex;
uniform float _Level;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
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
void main()
{
    vec3 n = normalize(direction);
    vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(up, n));
    vec3 b = cross(n, t);
    // Face directions span -1..1, so one texel of the drawn level is 2 * _Texel.
    float step = 2.0 * _Texel * _Scale;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
        {
            vec2 offset = vec2(float(i), float(j)) * (_Radius / 3.0);
            float weight = max(0.0, _Radius + 1.0 - length(offset));
            sum += weight * textureLod(_MainTex, n + (offset.x * t + offset.y * b) * step, _Level);
            total += weight;
        }
    fragColor = sum / total;
}
#endif
