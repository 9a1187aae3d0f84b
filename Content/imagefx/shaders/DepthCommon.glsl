// The camera's depth textures and their decoding: depth in [0, 1] of the
// far plane or in eye units from the hardware depth, and the view normal
// with its depth from the depth-and-normals texture.
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
highp float RawDepth(highp vec2 at)
{
    return texture2D(_CameraDepthTexture, at).r;
}
highp float Linear01Depth(highp float z)
{
    return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y);
}
highp float LinearEyeDepth(highp float z)
{
    return 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
}
// xy: the view normal projected stereographically; zw: depth in two bytes.
highp float DecodeNormalDepth(highp vec4 encoded, out highp vec3 normal)
{
    highp vec3 n = vec3(encoded.xy * 2.0 * 1.7777 - 1.7777, 1.0);
    highp float g = 2.0 / dot(n, n);
    normal = vec3(g * n.xy, g - 1.0);
    return dot(encoded.zw, vec2(1.0, 1.0 / 255.0));
}
