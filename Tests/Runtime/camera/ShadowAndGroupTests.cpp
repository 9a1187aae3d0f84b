// Shadow culling maths and culling groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/camera/culling/CullingGroup.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/LightAttenuation.h"

namespace
{
// The frustum of a 90-degree camera at the origin looking along +z, near 1, far 10.
struct Frustum
{
    Plane planes[6];
    Matrix4x4f clipToWorld;

    Frustum()
    {
        Matrix4x4f projection, view, clip;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
        // Flips z, so that the matrix looks along +z like the planes below.
        view.SetScale(Vector3f(1, 1, -1));
        clip = projection;
        clip *= view;
        Matrix4x4f::Invert_Full(clip, clipToWorld);
        // Half of the 90-degree view is 45 degrees, whose sine and cosine are both sqrt(0.5). The
        // normals point inwards: (0, 0, 5) lies 4 inside the near plane and 5 inside the far one.
        const float s = std::sqrt(0.5f);
        planes[kFrustumLeft] = Plane(Vector3f(s, 0, s), 0);
        planes[kFrustumRight] = Plane(Vector3f(-s, 0, s), 0);
        planes[kFrustumBottom] = Plane(Vector3f(0, s, s), 0);
        planes[kFrustumTop] = Plane(Vector3f(0, -s, s), 0);
        planes[kFrustumNear] = Plane(Vector3f(0, 0, 1), -1);
        planes[kFrustumFar] = Plane(Vector3f(0, 0, -1), 10);
    }
};
} // namespace

TEST(ShadowCulling, LightShadowDataAndSphere)
{
    const Vector4f none = ComputeLightShadowData(1000, 0.75f, 50, 0);
    // x is one minus the second argument, 1 - 0.75. With 0 as the last argument the others take
    // fixed values: infinity, 0 and 1.
    EXPECT_EQ(none.x, 0.25f);
    EXPECT_EQ(none.y, std::numeric_limits<float>::infinity());
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
    const Vector4f data = ComputeLightShadowData(1000, 1.0f, 50, 40);
    // 1000 / 50 = 20. Read as a line z * d + w, the next two values give 1 at d = 40 (4 - 3) and 2
    // at d = 50 (5 - 3).
    EXPECT_FLOAT_EQ(data.y, 20.0f);
    EXPECT_FLOAT_EQ(data.z, 0.1f);
    EXPECT_FLOAT_EQ(data.w, -3.0f);

    float radius = 0;
    const Vector4f closeFit = GetShadowFadeCenterAndType(false, false, 60, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 50, radius);
    EXPECT_EQ(closeFit, Vector4f(1, 2, 3, 0));
    EXPECT_EQ(radius, 50.0f);
    // The radius is half of 60, and the centre lies 50 - 30 = 20 along the direction, so the
    // sphere ends exactly at 50. The radius variable is overwritten by each call.
    const Vector4f stable = GetShadowFadeCenterAndType(true, true, 60, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 50, radius);
    EXPECT_FLOAT_EQ(stable.z, 20.0f);
    EXPECT_EQ(stable.w, 1.0f);
    EXPECT_FLOAT_EQ(radius, 30.0f);
}

TEST(ShadowCulling, CasterPlanes)
{
    const Frustum f;
    const bool noSkip[6] = {};
    Plane out[10];
    // A point light inside the frustum faces every plane: the six planes as
    // they are and no silhouette plane.
    ASSERT_EQ(CalculateShadowCasterCullingPlanes(false, f.planes, f.clipToWorld, Vector3f(0, 0, 0), kShadowLightPoint, Vector3f(0, 0, 5), out,
                                                 noSkip, 1.0f, 1.0f),
              6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i].normal, f.planes[i].normal);

    // A directional light shining along the view drops the near plane and keeps the far one.
    const int count = CalculateShadowCasterCullingPlanes(false, f.planes, f.clipToWorld, Vector3f(0, 0, 0), kShadowLightDirectional, Vector3f(0, 0, 1),
                                                         out, noSkip, 1.0f, 1.0f);
    // A caster in front of the near plane can still throw its shadow into the view, while one
    // beyond the far plane cannot, as the light travels away from the camera.
    ASSERT_GE(count, 5);
    EXPECT_LE(count, 10);
    bool hasNear = false, hasFar = false;
    // Searches the whole output instead of relying on an order. The exact comparison needs kept
    // planes to come back unchanged.
    for (int i = 0; i < count; ++i)
    {
        hasNear |= out[i].normal == f.planes[kFrustumNear].normal && out[i].d == f.planes[kFrustumNear].d;
        hasFar |= out[i].normal == f.planes[kFrustumFar].normal && out[i].d == f.planes[kFrustumFar].d;
    }
    EXPECT_FALSE(hasNear);
    EXPECT_TRUE(hasFar);

    // A point light behind the camera, off to the side: every plane kept lies
    // with the light on its inner side or on it.
    const Vector3f light(-20, 3, -5);
    const int behind = CalculateShadowCasterCullingPlanes(false, f.planes, f.clipToWorld, Vector3f(0, 0, 0), kShadowLightPoint, light, out, noSkip, 1.0f, 1.0f);
    // Without this, an output of no planes would let both loops below pass untested.
    ASSERT_GT(behind, 0);
    // The tolerance is for planes that pass through the light itself, where rounding can put the
    // distance just below zero.
    for (int i = 0; i < behind; ++i)
        EXPECT_GE(out[i].GetDistanceToPoint(light), -1e-3f) << i;
    // A point in the view always passes every caster plane.
    for (int i = 0; i < behind; ++i)
        EXPECT_GE(out[i].GetDistanceToPoint(Vector3f(0.5f, 0.5f, 5)), 0.0f) << i;
}

namespace
{
// Holds one entry per call of the sink, even for a call with no events, so the size counts calls.
struct Sent
{
    std::vector<std::vector<int32_t>> calls;
};
// The sink is a plain function without a context argument, so what it records has to live at file
// scope.
Sent s_Sent;
void RecordEvents(CullingGroup&, const CullingGroupEvent* events, int32_t count)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < count; ++i)
        indices.push_back(events[i].index);
    s_Sent.calls.push_back(indices);
}
} // namespace

TEST(CullingGroups, EventsVisibleFirstAndOnlyOnChange)
{
    SetCullingGroupEventSink(&RecordEvents);
    s_Sent.calls.clear();
    CullingParameters parameters;
    parameters.planes[0] = Plane(Vector3f(1, 0, 0), 0); // keeps x >= -radius
    parameters.planeCount = 1;
    // xyz is the centre and w the radius. Against x >= -1, sphere 0 at 5 is in, sphere 1 at -5 is
    // out, and sphere 2 at -0.5 crosses the plane and counts as visible.
    Vector4f spheres[3] = {Vector4f(5, 0, 0, 1), Vector4f(-5, 0, 0, 1), Vector4f(-0.5f, 0, 0, 1)};
    CullingGroup group;
    group.SetTargetCamera(7);
    group.SetBoundingSpheres(spheres, 3);
    group.SetEnabled(true);

    CullingGroup::CullAndSendEvents(parameters, 7, nullptr);
    // Each cull for the target camera makes two calls: newly visible first, then newly invisible.
    // Sphere 1 was never visible, so the second call is empty.
    ASSERT_EQ(s_Sent.calls.size(), 2u);
    EXPECT_EQ(s_Sent.calls[0], (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(s_Sent.calls[1].empty());
    EXPECT_EQ(group.GetState(0), kCullingGroupVisibleBit);

    // Nothing moved: two calls, no events. Then one sphere leaves the view.
    CullingGroup::CullAndSendEvents(parameters, 7, nullptr);
    EXPECT_TRUE(s_Sent.calls[2].empty() && s_Sent.calls[3].empty());
    // Written straight into the array without another SetBoundingSpheres: the group reads the
    // caller's memory at each cull, so the array has to outlive its use.
    spheres[0] = Vector4f(-9, 0, 0, 1);
    spheres[1] = Vector4f(9, 0, 0, 1);
    CullingGroup::CullAndSendEvents(parameters, 7, nullptr);
    EXPECT_EQ(s_Sent.calls[4], (std::vector<int32_t>{1}));
    EXPECT_EQ(s_Sent.calls[5], (std::vector<int32_t>{0}));

    // Another camera's cull only clears the visible bits and tells nobody.
    CullingGroup::CullAndSendEvents(parameters, 8, nullptr);
    EXPECT_EQ(s_Sent.calls.size(), 6u);
    EXPECT_EQ(group.GetState(1), 0);
    // The sink is shared by all groups, so it is taken out again before other tests run.
    SetCullingGroupEventSink(nullptr);
}

TEST(CullingGroups, DisablingTheMiddleGroupMovesTheLastIntoItsSlot)
{
    CullingGroup a, b, c;
    a.SetEnabled(true);
    b.SetEnabled(true);
    c.SetEnabled(true);
    // The enabled list belongs to the class, so this count also relies on no earlier test leaving
    // a group enabled.
    EXPECT_EQ(CullingGroup::GetEnabledGroupCount(), 3u);
    b.SetEnabled(false);
    EXPECT_EQ(c.GetListIndex(), 1);
    EXPECT_EQ(b.GetListIndex(), -1);
    EXPECT_EQ(CullingGroup::GetEnabledGroupCount(), 2u);
}

TEST(LightAttenuation, FalloffFadeAndBias)
{
    EXPECT_EQ(LightAttenuation(0.0f), 1.0f);
    // The curve is 1 / (1 + 25 * x): 25 * 0.64 = 16 gives 1/17. Above 0.64 it is also faded down
    // to 0 at 1; 0.82 is halfway, hence the extra factor of 0.5 on 1/21.5.
    EXPECT_FLOAT_EQ(LightAttenuation(0.64f), 1.0f / 17.0f);
    EXPECT_NEAR(LightAttenuation(0.82f), (1.0f / 21.5f) * 0.5f, 1e-6f);
    EXPECT_EQ(LightAttenuation(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuation(4.0f), 0.0f);
    // The four-wide form has no fade at the end: a second value of 2 gives 1 / (1 + 50), where the
    // single form gives 0. A first value of 0 gives 0, and 4 with a second value of 0 gives 1.
    const Vector4f four = LightAttenuation4(Vector4f(1, 4, 0, 1), Vector4f(0.64f, 0, 1, 2));
    EXPECT_FLOAT_EQ(four.x, 1.0f / 17.0f);
    EXPECT_EQ(four.y, 1.0f);
    EXPECT_EQ(four.z, 0.0f);
    EXPECT_FLOAT_EQ(four.w, 1.0f / 51.0f);
    EXPECT_EQ(GetLightImportanceBias(kLightRenderImportant), 1000.0f);
    EXPECT_EQ(GetLightImportanceBias(kLightRenderNotImportant), -1000.0f);
    EXPECT_EQ(GetLightImportanceBias(kLightRenderAuto), 0.0f);
}
