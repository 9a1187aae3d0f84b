#version 300 es
precision highp float;
// Screen-space motion since the last frame, in half the clip-space units.
// OBJECT: an object's vertices through this frame's and last frame's
// object and view-projection matrices. CAMERA: a full-screen quad whose
// pixels' world positions come back from the depth texture and move by the
// camera alone.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4norva_CameraInvProjection[4];
uniform vec4 hlslcc_mtx4x4norva_CameraToWorld[4];
uniform vec4 hlslcc_mtx4x4_NonJitteredVP[4];
uniform vec4 hlslcc_mtx4x4_PreviousVP[4];
uniform vec4 hlslcc_mtx4x4_PreviousM[4];
uniform vec4 _ScreenParams;
uniform float _ForceNoMotion;
uniform float _MotionVectorDepthBias;
uniform sampler2D _CameraDepthTexture;
vec4 Transform(vec4 m[4], vec4 p) { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w; }
#ifdef VERTEX
in vec4 _glesVertex;
#if defined(OBJECT)
out vec4 current;
out vec4 previous;
#endif
void main()
{
    gl_Position = Transform(hlslcc_mtx4x4glstate_matrix_mvp, _glesVertex);
#if defined(OBJECT)
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    current = Transform(hlslcc_mtx4x4_NonJitteredVP, Transform(hlslcc_mtx4x4norva_ObjectToWorld, _glesVertex));
    previous = Transform(hlslcc_mtx4x4_PreviousVP, Transform(hlslcc_mtx4x4_PreviousM, _glesVertex));
#endif
}
#endif
#ifdef FRAGMENT
#if defined(OBJECT)
in vec4 current;
in vec4 previous;
#endif
out vec4 fragColor;
void main()
{
#if defined(OBJECT)
    vec2 motion = (current.xy / current.w - previous.xy / previous.w) * 0.5;
    fragColor = _ForceNoMotion > 0.5 ? vec4(0.0) : vec4(motion, 0.0, 1.0);
#else
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    vec4 clip = vec4(uv * 2.0 - 1.0, texture(_CameraDepthTexture, uv).r * 2.0 - 1.0, 1.0);
    vec4 view = Transform(hlslcc_mtx4x4norva_CameraInvProjection, clip);
    // The camera's own transform: its forward axis is +z, the view's -z.
    vec4 world = Transform(hlslcc_mtx4x4norva_CameraToWorld, vec4(view.xy / view.w, -view.z / view.w, 1.0));
    vec4 current = Transform(hlslcc_mtx4x4_NonJitteredVP, world);
    vec4 previous = Transform(hlslcc_mtx4x4_PreviousVP, world);
    fragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
#endif
}
#endif
