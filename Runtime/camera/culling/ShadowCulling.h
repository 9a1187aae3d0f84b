#pragma once
// The per-camera record shadow culling and shadow maps work from, the
// shadow sphere and fade values sent to shaders, and the planes that bound
// the renderers which may throw a shadow into the view for one light.
// Pure maths over copies of camera data; safe on job threads.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Plane.h"
#include "Runtime/core/math/Vector4.h"

struct AABB;
class Camera;

enum FrustumPlaneIndex
{
    kFrustumLeft = 0,
    kFrustumRight = 1,
    kFrustumBottom = 2,
    kFrustumTop = 3,
    kFrustumNear = 4,
    kFrustumFar = 5,
};

enum ShadowLightType
{
    kShadowLightSpot = 0,
    kShadowLightDirectional = 1,
    kShadowLightPoint = 2,
    kShadowLightArea = 3,
};

struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f worldToClip;
    Matrix4x4f standardProjection;
    Matrix4x4f worldToCamera;
    uint32_t cullingMask = 0;
    Vector3f cameraPosition;
    // Negated, normalized third column of camera-to-world; zero when degenerate.
    Vector3f viewDirection;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 0.0f;
    int32_t viewHeightPixels = 0;
    // viewDirection . cameraPosition: the far plane's distance without the far term.
    float viewPlaneOffset = 0.0f;
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f shadowSphereCenter;
    float shadowSphereRadius = 1e15f;
    float shadowSphereSqrRadius = 1e30f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float fieldOfView = 0.0f;
    float aspect = 1.0f;
    float farPlaneScale = 1.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
};

// The sphere of stable-fit shadows: false (nothing changed) unless stableFit.
bool ComputeShadowSphere(bool stableFit, bool orthographic, float fieldOfView, const Vector3f& viewDirection, float shadowDistance,
                         Vector3f& center, float& radius);
// "norva_ShadowFadeCenterAndType": the centre and 1 when the sphere is used, else 0.
Vector4f GetShadowFadeCenterAndType(bool stableFit, bool orthographic, float fieldOfView, const Vector3f& cameraPosition,
                                    const Vector3f& viewDirection, float shadowDistance, float& radiusOut);
// "_LightShadowData" for strength s, shadow distance d and sphere radius r.
Vector4f ComputeLightShadowData(float cameraFar, float strength, float shadowDistance, float radius);
// Fills the record from the camera (shadow distance from the quality level).
void PrepareShadowCullData(const Camera& camera, ShadowCullData& data);
// Whether the bounds lie within the shadow sphere or in front of the
// shadow-range plane.
bool IsWithinShadowRange(const ShadowCullData& data, const AABB& bounds);

// At most 10 planes bounding the casters of a light: the camera planes
// facing the light, then silhouette planes along the frustum edges. light
// is the shining direction (directional) or the position (others).
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                       int lightType, const Vector3f& light, Plane* out, const bool skip[6], float nearScale, float farScale);
