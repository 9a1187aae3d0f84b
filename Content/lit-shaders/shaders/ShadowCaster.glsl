#version 300 es
precision highp float;
// Depth only: the shadow map keeps the nearest caster surface seen from the
// light, pushed away from it by the light's depth bias (SHADOWS_CUBE: a
// point light's distances in colour).
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 norva_LightShadowBias;
#if defined(SHADOWS_CUBE)
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 _LightPositionRange;
#endif
#ifdef VERTEX
in vec4 _glesVertex;
#if defined(SHADOWS_CUBE)
out vec3 worldPosition;
#endif
void main()
{
#if defined(SHADOWS_CUBE)
    worldPosition = (hlslcc_mtx4x4norva_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4norva_ObjectToWorld[1] * _glesVertex.y +
                     hlslcc_mtx4x4norva_ObjectToWorld[2] * _glesVertex.z + hlslcc_mtx4x4norva_ObjectToWorld[3] * _glesVertex.w).xyz;
#endif
    vec4 position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                    hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    // Directional maps (y 1) are orthographic: the bias moves depth alike
    // everywhere. A spot map's bias is in clip space, shrinking with
    // distance as its depth steps do.
    position.z += norva_LightShadowBias.y == 1.0 ? norva_LightShadowBias.x * position.w : norva_LightShadowBias.x;
    gl_Position = position;
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_CUBE)
in vec3 worldPosition;
#endif
out vec4 fragColor;
void main()
{
#if defined(SHADOWS_CUBE)
    // A point light's cube keeps the distance over its range, pushed away by
    // the bias in world units (scaled with the distance, so the shadow starts
    // at its caster whatever the range), packed into four 8-bit channels.
    float d = min((length(worldPosition - _LightPositionRange.xyz) + norva_LightShadowBias.x) * _LightPositionRange.w, 0.999);
    vec4 bytes = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    fragColor = bytes - bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    fragColor = vec4(0.0);
#endif
}
#endif
