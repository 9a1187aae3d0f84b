// Ambient occlusion from the depth-and-normals texture: points of the
// hemisphere over each pixel, reflected by a noise vector, that lie behind
// the depth stored where they project.
#ifdef FRAGMENT
highp float Occlusion(highp vec3 samplePoint, highp vec3 randomNormal, highp vec3 normal, highp float depth, highp float scale)
{
    highp vec3 direction = reflect(samplePoint, randomNormal);
    direction *= dot(normal, direction) < 0.0 ? -1.0 : 1.0;
    direction += normal * 0.3;
    highp vec2 at = uv + direction.xy * scale;
    highp float sampleDepthHere = depth - direction.z * _Params.x;
    highp vec3 ignored;
    highp float stored = DecodeNormalDepth(texture2D(_CameraDepthNormalsTexture, at), ignored) * _ProjectionParams.z;
    highp float difference = clamp(sampleDepthHere - stored, 0.0, 1.0);
    return difference > _Params.y ? pow(1.0 - difference, _Params.z) : 0.0;
}
// The pixel's view normal (z towards the camera), eye depth, noise normal and the
// scale of a unit offset in texture units; false on the far plane.
bool OcclusionSetup(out highp vec3 normal, out highp float depth, out highp vec3 randomNormal, out highp float scale)
{
    depth = DecodeNormalDepth(texture2D(_CameraDepthNormalsTexture, uv), normal);
    depth *= _ProjectionParams.z;
    randomNormal = normalize(texture2D(_RandomTexture, uv * _NoiseScale.xy).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 0.001));
    scale = _Params.x / max(depth, 0.0001);
    return depth < 0.999 * _ProjectionParams.z;
}
// The pixel's unoccluded share (1 open, 0 fully occluded) from the first
// count of the samples, which a pass fills.
vec4 OpenShare(highp vec3 samples[26], int count)
{
    highp vec3 normal, randomNormal;
    highp float depth, scale;
    if (!OcclusionSetup(normal, depth, randomNormal, scale))
        return vec4(1.0);
    highp float occlusion = 0.0;
    for (int i = 0; i < 26; ++i)
    {
        if (i >= count)
            break;
        occlusion += Occlusion(samples[i], randomNormal, normal, depth, scale);
    }
    return vec4(1.0 - occlusion / float(count));
}
#endif
