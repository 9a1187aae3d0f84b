// Global fog: the view ray of each corner is the row of the frustum-corner
// matrix the quad's z names; the fragment finds the world position along it
// from the depth, then the distance and the height fog.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform highp vec4 norva_FogColor;
varying highp vec2 uv;
varying highp vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
highp vec3 CornerRow(int i)
{
    if (i == 0)
        return vec3(_FrustumCornersWS[0][0], _FrustumCornersWS[1][0], _FrustumCornersWS[2][0]);
    if (i == 1)
        return vec3(_FrustumCornersWS[0][1], _FrustumCornersWS[1][1], _FrustumCornersWS[2][1]);
    if (i == 2)
        return vec3(_FrustumCornersWS[0][2], _FrustumCornersWS[1][2], _FrustumCornersWS[2][2]);
    return vec3(_FrustumCornersWS[0][3], _FrustumCornersWS[1][3], _FrustumCornersWS[2][3]);
}
void main()
{
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[3];
    uv = _glesMultiTexCoord0.xy;
    ray = CornerRow(int(_glesVertex.z + 0.5));
}
#endif
#ifdef FRAGMENT
highp float DistanceFog(highp vec3 direction, highp float depth)
{
    highp float dist = _SceneFogMode.y > 0.5 ? length(direction) : depth * _ProjectionParams.z;
    return dist - _ProjectionParams.y + _DistanceParams.x;
}
// Fog density integrated along the ray through the half space below the
// fog's top.
highp float HeightFog(highp vec3 position, highp vec3 direction)
{
    highp float k = _HeightParams.z;
    highp float fDotP = position.y - _HeightParams.x;
    highp float fDotV = direction.y;
    highp float c1 = k * (fDotP + _HeightParams.y);
    highp float c2 = (1.0 - 2.0 * k) * fDotP;
    highp float g = min(c2, 0.0);
    return -length(_HeightParams.w * direction) * (c1 - g * g / abs(fDotV + 1.0e-5));
}
highp float FogFactor(highp float coord)
{
    highp float fog = 0.0;
    if (_SceneFogMode.x < 1.5)
        fog = coord * _SceneFogParams.z + _SceneFogParams.w;
    else if (_SceneFogMode.x < 2.5)
        fog = exp2(-_SceneFogParams.y * coord);
    else
    {
        highp float f = _SceneFogParams.x * coord;
        fog = exp2(-f * f);
    }
    return clamp(fog, 0.0, 1.0);
}
vec4 Fogged(bool distanceFog, bool heightFog)
{
    vec4 color = texture2D(_MainTex, uv);
    highp float depth = Linear01Depth(RawDepth(uv));
    highp vec3 direction = depth * ray;
    highp vec3 position = _CameraWS.xyz + direction;
    highp float g = 0.0;
    if (distanceFog)
        g += DistanceFog(direction, depth);
    if (heightFog)
        g += HeightFog(position, direction);
    highp float fog = FogFactor(max(g, 0.0));
    // The far plane (sky or clear colour) keeps its colour when asked to.
    if (_DistanceParams.y < 1.5 && depth > 0.9999)
        fog = 1.0;
    return mix(norva_FogColor, color, fog);
}
#endif
