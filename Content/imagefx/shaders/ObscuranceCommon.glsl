// Ambient obscurance: view positions rebuilt from the eye depth with the
// projection values, and a depth-aware blur of the result.
#ifdef FRAGMENT
uniform highp vec4 _ScreenParams;
highp vec3 ViewPosition(highp vec2 at)
{
    highp float z = LinearEyeDepth(RawDepth(at));
    highp vec2 pixel = at * _ScreenParams.xy;
    return vec3((pixel * _ProjInfo.xy + _ProjInfo.zw) * z, z);
}
#endif
