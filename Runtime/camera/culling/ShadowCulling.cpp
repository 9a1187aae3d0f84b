/*
 * Builds the per-camera record that shadow culling reads, and the planes that bound the casters of
 * one light. PrepareShadowCullData comes first: the range test reads its sphere or far plane, and
 * the caster plane builder is fed its shadow planes, clip-to-world matrix and camera position.
 * Throughout, a point is in front of a plane when Dot(normal, p) + d is not negative, and frustum
 * normals point inward. The sphere and fade functions depend on their arguments alone.
 */
#include "Runtime/camera/culling/ShadowCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/FrustumGeometry.h"
#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/math/Sphere.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/player/settings/QualitySettings.h"

namespace
{
// Caps the planes written by CalculateShadowCasterCullingPlanes, so its output array needs at
// least this many slots.
const int kMaxCasterPlanes = 10;

Vector3f ClipToWorld(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const float z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
    const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    // A point with w near zero lies at infinity; the origin is returned instead of dividing.
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

// Unit normals of the six clip-space faces, in frustum plane order.
const Vector3f kClipFaceNormals[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                      Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

struct SilhouetteInput
{
    bool orthographic;
    const Plane* frustum;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    bool directional;
    Vector3f light;
    float nearScale;
    float farScale;
};

// Builds the plane through the edge shared by faces a and b and through the light. Face c,
// perpendicular to both, picks the two ends of the edge: left and bottom with far give clip
// corners (-1,-1,-1) and (-1,-1,1). On false, out is not written.
bool ComputeSilhouettePlane(const SilhouetteInput& in, int a, int b, int c, Plane& out)
{
    const Vector3f base = kClipFaceNormals[a] + kClipFaceNormals[b];
    const Vector3f clipEnds[2] = {base - kClipFaceNormals[c], base + kClipFaceNormals[c]};
    Vector3f ends[2];
    for (int i = 0; i < 2; ++i)
    {
        ends[i] = ClipToWorld(*in.clipToWorld, clipEnds[i]);
        if (!in.orthographic)
        {
            // Perspective corners slide along their ray from the camera: a far corner at depth
            // 1000 with scale 0.05 moves to depth 50. Orthographic edges do not meet at the
            // camera, so they are left alone.
            const float scale = clipEnds[i].z < 0.0f ? in.nearScale : in.farScale;
            ends[i] = in.cameraPosition + (ends[i] - in.cameraPosition) * scale;
        }
    }
    const Vector3f& start = ends[0];
    Vector3f d = ends[1] - start;
    Vector3f normal;
    if (in.directional)
    {
        const float length = Magnitude(d);
        d = length > 1e-5f ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
        normal = Cross(d, in.light);
        const float normalLength = Magnitude(normal);
        // An edge almost parallel to the light direction spans no usable plane with it.
        if (normalLength < 0.001f)
            return false;
        normal = normal / normalLength;
    }
    else
    {
        normal = Cross(d, in.light - start);
        const float normalLength = Magnitude(normal);
        // Zero means the light lies on the line of the edge. Written as a negation so that NaN is
        // rejected too.
        if (!(normalLength > 0.0f))
            return false;
        normal = normal / normalLength;
    }
    // The sum of the two inward face normals points from the edge into the frustum, so this turns
    // the plane to keep the view in front.
    if (Dot(normal, in.frustum[a].normal + in.frustum[b].normal) < 0.0f)
        normal = -normal;
    out = Plane(normal, -Dot(normal, start));
    return true;
}
} // namespace

// center must hold the camera position on entry, as it is moved in place. The sphere always ends
// at the shadow distance along the view: a field of view of 90 gives c 0.2, so distance 100 puts
// the centre 20 ahead with radius 80.
bool ComputeShadowSphere(bool stableFit, bool orthographic, float fieldOfView, const Vector3f& viewDirection, float shadowDistance,
                         Vector3f& center, float& radius)
{
    if (!stableFit)
        return false;
    const float c = orthographic ? 0.4f : std::clamp(0.4f * (1.0f - fieldOfView / 180.0f), 0.0f, 0.4f);
    center = center + viewDirection * (c * shadowDistance);
    radius = (1.0f - c) * shadowDistance;
    return true;
}

Vector4f GetShadowFadeCenterAndType(bool stableFit, bool orthographic, float fieldOfView, const Vector3f& cameraPosition,
                                    const Vector3f& viewDirection, float shadowDistance, float& radiusOut)
{
    // Set the defaults first, since ComputeShadowSphere leaves both values alone when it returns
    // false.
    Vector3f center = cameraPosition;
    radiusOut = shadowDistance;
    const bool sphere = ComputeShadowSphere(stableFit, orthographic, fieldOfView, viewDirection, shadowDistance, center, radiusOut);
    return Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
}

Vector4f ComputeLightShadowData(float cameraFar, float strength, float shadowDistance, float radius)
{
    if (radius > 0.0f && shadowDistance > 0.0f)
    {
        // The last two values are scale and offset of a ramp over the final fifth of the shadow
        // distance. Distance and radius 100 give fade 20, scale 0.05 and offset -4: the ramp is 0
        // at 80 and 1 at 100. The fallback below has scale 0 and offset 1, which is 1 everywhere.
        const float fade = 0.2f * shadowDistance;
        return Vector4f(1.0f - strength, cameraFar / shadowDistance, 1.0f / fade, -(radius - fade) / fade);
    }
    return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

void PrepareShadowCullData(const Camera& camera, ShadowCullData& data)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool stableFit = quality != nullptr && quality->GetCurrent().shadowProjection == 1;
    data.worldToCamera = camera.GetWorldToCameraMatrix();
    data.cameraToWorld = camera.GetCameraToWorldMatrix();
    data.worldToClip = camera.GetWorldToClipMatrix();
    data.cullingMask = camera.GetCullingMask();
    data.cameraPosition = camera.GetPosition();
    const Vector3f forward = -data.cameraToWorld.GetAxisZ();
    const float forwardLength = Magnitude(forward);
    data.viewDirection = forwardLength > 1e-5f ? forward / forwardLength : Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf rect = camera.GetPixelRect();
    data.viewWidth = rect.width;
    data.viewHeight = rect.height;
    data.viewHeightPixels = int32_t(rect.height);
    data.orthographic = camera.GetOrthographic();
    data.orthographicSize = camera.GetOrthographicSize();
    data.cameraNear = camera.GetNear();
    data.cameraFar = camera.GetFar();
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.fieldOfView = camera.GetFieldOfView();
    data.aspect = camera.GetAspect();
    // Shadows never reach beyond the projection's far plane, so farPlaneScale stays at or below 1
    // for a positive far distance.
    data.shadowDistance = std::min(data.projectionFar, camera.GetShadowDistance());
    data.farPlaneScale = data.projectionFar != 0.0f ? data.shadowDistance / data.projectionFar : 1.0f;
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, data.layerCullDistances);
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.viewPlaneOffset = Dot(data.viewDirection, data.cameraPosition);
    if (data.orthographic)
        data.standardProjection.SetOrtho(-data.orthographicSize * data.aspect, data.orthographicSize * data.aspect, -data.orthographicSize,
                                         data.orthographicSize, data.cameraNear, data.cameraFar);
    else
        data.standardProjection.SetPerspective(data.fieldOfView, data.aspect, data.cameraNear, data.cameraFar);

    // An unusual projection (oblique, off-centre) culls with the standard one.
    data.cullingWorldToClip = data.worldToClip;
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(data.worldToClip, inverse);
    Vector3f corners[8];
    CalculateFrustumCorners(inverse, corners);
    bool unusual = false;
    // The ratio needs a perspective projection and a near distance other than zero.
    if (!data.orthographic && data.projectionNear != 0.0f)
    {
        const float ratio = data.projectionFar / data.projectionNear;
        for (int i = 0; i < 4 && !unusual; ++i)
        {
            // In a regular perspective each far corner is its near corner scaled from the camera
            // by far / near. The lengths are squared, so 0.01 tolerates an error of a tenth of the
            // edge length.
            const Vector3f predicted = data.cameraPosition + (corners[i] - data.cameraPosition) * ratio;
            const float edge = SqrMagnitude(corners[i + 4] - corners[i]);
            unusual = SqrMagnitude(predicted - corners[i + 4]) > 0.01f * edge;
        }
    }
    if (unusual)
    {
        MultiplyMatrices4x4(data.standardProjection, data.worldToCamera, data.cullingWorldToClip);
        // The inverse must follow the matrix actually used for culling, because clipToWorld is
        // taken from it below.
        Matrix4x4f::Invert_Full(data.cullingWorldToClip, inverse);
    }
    data.clipToWorld = inverse;

    ExtractFrustumPlanes(data.cullingWorldToClip, data.cameraCullPlanes);
    const Plane nearPlane(data.viewDirection, -Dot(data.viewDirection, data.cameraPosition) - data.cameraNear);
    // Replaces the extracted near plane by one square to the view direction. This precedes the
    // copy, so both plane sets share it and differ in their far planes.
    data.cameraCullPlanes[kFrustumNear] = nearPlane;
    std::copy(data.cameraCullPlanes, data.cameraCullPlanes + 6, data.shadowCullPlanes);
    data.cameraCullPlanes[kFrustumFar] = Plane(-data.viewDirection, data.viewPlaneOffset + data.cameraFar);
    // With the camera at depth 10 along the view and shadow distance 50, d is 60: a point at depth
    // 55 gives 5 and is in front, one at 65 gives -5.
    data.shadowCullPlanes[kFrustumFar] = Plane(-data.viewDirection, data.viewPlaneOffset + data.shadowDistance);

    // The seed for ComputeShadowSphere, and also the result when the sphere is not used.
    data.shadowSphereCenter = data.cameraPosition;
    data.shadowSphereRadius = 1e15f;
    data.useSphereCulling = ComputeShadowSphere(stableFit, data.orthographic, data.fieldOfView, data.viewDirection, data.shadowDistance,
                                                data.shadowSphereCenter, data.shadowSphereRadius);
    data.shadowSphereSqrRadius = data.shadowSphereRadius * data.shadowSphereRadius;
}

// A centre inside the sphere settles the first case cheaply; otherwise the full box test decides.
// Without the sphere just the far plane counts, so boxes behind the camera pass as well.
bool IsWithinShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (data.useSphereCulling)
    {
        if (SqrMagnitude(bounds.m_Center - data.shadowSphereCenter) < data.shadowSphereSqrRadius)
            return true;
        return IntersectAABBSphere(bounds, Sphere(data.shadowSphereCenter, data.shadowSphereRadius));
    }
    const Plane& plane = data.shadowCullPlanes[kFrustumFar];
    const Vector3f& n = plane.normal;
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    return Dot(n, c) + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z + plane.d >= 0.0f;
}

// A camera plane can reject casters when the light is on its inner side, because whatever lies
// beyond it throws its shadow away from the view. Planes on the light's side are left out so that
// casters between light and view survive; silhouette planes close the gap. A position inside the
// frustum keeps all six planes, unless skipped, and needs no silhouettes.
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                       int lightType, const Vector3f& light, Plane* out, const bool skip[6], float nearScale, float farScale)
{
    const bool directional = lightType == kShadowLightDirectional;
    bool faces[6];
    bool valid[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustum[i];
        bool add;
        if (directional)
        {
            // For light shining straight down, a bottom plane with normal (0,1,0) gives -1 and is
            // kept, while a top plane with normal (0,-1,0) gives 1 and is dropped.
            const float t = Dot(plane.normal, light);
            faces[i] = t < 0.0f;
            valid[i] = true;
            add = faces[i];
        }
        else
        {
            const float t = Dot(plane.normal, light) + plane.d;
            faces[i] = t > -0.01f;
            // Within 0.01 of the plane the light counts as facing it, but the side is too
            // uncertain to build silhouette edges from.
            valid[i] = !faces[i] || t >= 0.01f;
            add = faces[i];
            if (add && t < 0.0f)
                plane.d -= t;
        }
        if (add && !skip[i] && count < kMaxCasterPlanes)
            out[count++] = plane;
    }

    SilhouetteInput input{orthographic, frustum, &clipToWorld, cameraPosition, directional, light, nearScale, farScale};
    // Walks around the frustum so that neighbours share an edge; the enum order would pair left
    // with right.
    static const int kSides[4] = {kFrustumLeft, kFrustumBottom, kFrustumRight, kFrustumTop};
    for (int i = 0; i < 4 && count < kMaxCasterPlanes; ++i)
    {
        const int a = kSides[i];
        const int b = kSides[(i + 1) % 4];
        // An edge belongs to the silhouette when exactly one of its two faces is turned to the
        // light.
        if (skip[a] || faces[a] == faces[b] || !valid[a] || !valid[b])
            continue;
        // Counted on success only, so the next plane reuses the slot of a degenerate edge.
        if (ComputeSilhouettePlane(input, a, b, kFrustumFar, out[count]))
            ++count;
    }
    for (int a : {int(kFrustumNear), int(kFrustumFar)})
    {
        if (skip[a])
            continue;
        for (int i = 0; i < 4 && count < kMaxCasterPlanes; ++i)
        {
            const int b = kSides[i];
            // The following side is perpendicular to b and so marks the two ends of the edge
            // between a and b.
            const int c = kSides[(i + 1) % 4];
            if (faces[a] == faces[b] || !valid[a] || !valid[b])
                continue;
            if (ComputeSilhouettePlane(input, a, b, c, out[count]))
                ++count;
        }
    }
    return count;
}
