// Shadow-map sizes, cascades and their light matrices, the render-job split
// of caster draws, the receivers' keywords and values, and the casters'
// records and draw order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/camera/shadows/ShadowMapRendering.h"
#include "Runtime/camera/shadows/ShadowMapSetup.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
ShadowMapLimits Limits(float videoMB)
{
    ShadowMapLimits limits;
    limits.videoMemoryMB = videoMB;
    limits.maxRenderTextureSize = 8192;
    limits.maxCubeMapSize = 8192;
    return limits;
}

Vector3f TransformShadowPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return m.MultiplyPoint3(p) * (1.0f / w);
}
// A camera at the origin looking along +z: 60 degrees, near 0.3, far 50,
// shadows out to 20.
ShadowCullData CameraLookingAlongZ()
{
    ShadowCullData cull;
    Matrix4x4f projection, view, clip;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 50.0f);
    view.SetScale(Vector3f(1, 1, -1));
    clip = projection;
    clip *= view;
    Matrix4x4f::Invert_Full(clip, cull.clipToWorld);
    cull.standardProjection = projection;
    cull.cameraToWorld.SetScale(Vector3f(1, 1, -1));
    ExtractFrustumPlanes(clip, cull.shadowCullPlanes);
    cull.shadowCullPlanes[kFrustumNear] = Plane(Vector3f(0, 0, 1), -0.3f);
    cull.shadowCullPlanes[kFrustumFar] = Plane(Vector3f(0, 0, -1), 20.0f);
    cull.cameraNear = cull.projectionNear = 0.3f;
    cull.projectionFar = 50.0f;
    cull.shadowDistance = 20.0f;
    cull.fieldOfView = 60.0f;
    return cull;
}
} // namespace

TEST(ShadowMapSetup, MapSizesByQualityMemoryAndClamps)
{
    struct Case
    {
        int32_t type;
        float videoMB;
        float width, height;
        Vector2f extent;
        int32_t shift, custom, expected;
    };
    const Case cases[] = {
        // 1136 x 640 at very high: NextPow2(4316) = 8192, clamped to 4096;
        // with shift 1 the candidate is 4096 and the limit 2048.
        {kLightDirectional, 512, 1136, 640, Vector2f(1, 1), 0, -1, 4096},
        {kLightDirectional, 512, 1136, 640, Vector2f(1, 1), 1, -1, 2048},
        {kLightDirectional, 256, 1136, 640, Vector2f(1, 1), 0, -1, 1024},
        // A custom 3000 rounds up to 4096, unshifted, limited as above.
        {kLightDirectional, 512, 64, 64, Vector2f(1, 1), 0, 3000, 4096},
        {kLightDirectional, 512, 64, 64, Vector2f(1, 1), 2, 3000, 2048},
        {kLightDirectional, 400, 64, 64, Vector2f(1, 1), 0, 3000, 1024},
        // Tiny views stop at the floors.
        {kLightDirectional, 512, 4, 4, Vector2f(1, 1), 3, -1, 32},
        {kLightSpot, 512, 100, 100, Vector2f(0.01f, 0.01f), 0, -1, 16},
        {kLightSpot, 512, 1000, 1000, Vector2f(0.3f, 0.1f), 0, -1, 1024},
        {kLightSpot, 512, 4000, 4000, Vector2f(1, 1), 0, -1, 2048},
        {kLightPoint, 512, 4000, 4000, Vector2f(1, 1), 0, -1, 1024},
        {kLightPoint, 256, 4000, 4000, Vector2f(1, 1), 0, -1, 512},
        {kLightArea, 512, 1000, 1000, Vector2f(1, 1), 0, -1, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateShadowMapSize(Limits(c.videoMB), c.width, c.height, c.type, c.extent, c.shift, c.custom), c.expected)
            << "type " << c.type << " view " << c.width << " shift " << c.shift << " custom " << c.custom;
    // The device's limit wins over the table.
    ShadowMapLimits small = Limits(512);
    small.maxRenderTextureSize = 2048;
    EXPECT_EQ(CalculateShadowMapSize(small, 1136, 640, kLightDirectional, Vector2f(1, 1), 0, -1), 2048);

    SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
    QualitySetting quality;
    quality.shadowResolution = 3;
    EXPECT_EQ(GetLightShadowResolution(*light, quality), 3);
    light->shadowResolution = 1;
    EXPECT_EQ(GetLightShadowResolution(*light, quality), 1);
    light->Release(kMemRenderer);
}

TEST(ShadowMapSetup, CascadeSplitsLayoutAndMapShape)
{
    QualitySetting quality;
    quality.shadowCascades = 2;
    quality.shadowCascade2Split = 0.25f;
    ShadowCascadeSplits splits;
    ComputeShadowCascadeSplits(true, false, true, quality, 1.0f, 41.0f, splits);
    ASSERT_EQ(splits.count, 2);
    EXPECT_FLOAT_EQ(splits.distances[1], 11.0f);
    EXPECT_FLOAT_EQ(splits.distances[2], 41.0f);
    EXPECT_FLOAT_EQ(splits.fractions[1], 0.25f);
    EXPECT_FLOAT_EQ(splits.fractions[3], 1.01f);
    EXPECT_FLOAT_EQ(splits.distances[4], 41.0f * 1.01f * 1.01f);
    int32_t columns = 0, rows = 0, width = 0, height = 0;
    GetShadowCascadeLayout(splits.count, columns, rows);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 1);
    // Two square tiles side by side.
    GetShadowMapDimensions(4096, splits.count, false, width, height);
    EXPECT_EQ(width, 4096);
    EXPECT_EQ(height, 2048);
    GetShadowCascadeLayout(4, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 22);
    GetShadowMapDimensions(1024, 4, false, width, height);
    EXPECT_EQ(height, 1024);

    // Orthographic cameras, lights other than directional and tiers without
    // cascaded maps keep one cascade.
    ComputeShadowCascadeSplits(true, true, true, quality, 1.0f, 41.0f, splits);
    EXPECT_EQ(splits.count, 1);
    EXPECT_FLOAT_EQ(splits.distances[1], 41.0f);
    ComputeShadowCascadeSplits(false, false, true, quality, 1.0f, 41.0f, splits);
    EXPECT_EQ(splits.count, 1);
    ComputeShadowCascadeSplits(true, false, false, quality, 1.0f, 41.0f, splits);
    EXPECT_EQ(splits.count, 1);
}

TEST(ShadowMapSetup, RenderJobSplits)
{
    // 129 records on 4 workers: 2 jobs of 64 and 65; 100 records: 1 job.
    EXPECT_EQ(GetShadowMapJobCount(kLightDirectional, 4, 129), 2);
    int32_t first = 0, count = 0;
    GetShadowMapJobRecords(129, 2, 0, first, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 64);
    GetShadowMapJobRecords(129, 2, 1, first, count);
    EXPECT_EQ(first, 64);
    EXPECT_EQ(count, 65);
    EXPECT_EQ(GetShadowMapJobCount(kLightDirectional, 4, 100), 1);
    EXPECT_EQ(GetShadowMapJobCount(kLightSpot, 2, 1000), 2);

    struct PointCase
    {
        int32_t records, workers, jobs, facesEach;
    };
    const PointCase cases[] = {{800, 8, 6, 1}, {500, 8, 3, 2}, {300, 2, 2, 3}, {800, 1, 1, 6}, {200, 8, 1, 6}};
    for (const PointCase& c : cases)
    {
        const int32_t jobs = GetShadowMapJobCount(kLightPoint, c.workers, c.records);
        ASSERT_EQ(jobs, c.jobs) << c.records << " records, " << c.workers << " workers";
        int32_t next = 0;
        for (int32_t k = 0; k < jobs; ++k)
        {
            int32_t firstFace = 0, lastFace = 0;
            GetShadowMapJobFaces(jobs, k, firstFace, lastFace);
            EXPECT_EQ(firstFace, next);
            EXPECT_EQ(lastFace - firstFace + 1, c.facesEach);
            next = lastFace + 1;
        }
        EXPECT_EQ(next, 6);
    }
}

TEST(ShadowMapSetup, ReceiverKeywords)
{
    struct Case
    {
        int32_t lightType, shadowType, projection;
        bool screenSpace, soft;
        int expectedOn[3];
    };
    const Case cases[] = {
        {kLightDirectional, 2, 1, true, true, {kKeywordShadowsScreen, kKeywordShadowsSoft, kKeywordShadowsSplitSpheres}},
        {kLightDirectional, 2, 0, false, false, {kKeywordShadowsDepth, -1, -1}},
        {kLightPoint, 1, 1, false, true, {kKeywordShadowsCube, -1, -1}},
        {kLightSpot, 2, 1, false, true, {kKeywordShadowsDepth, kKeywordShadowsSoft, -1}},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet keywords;
        keywords.Enable(kKeywordShadowsCube);
        keywords.Enable(kKeywordShadowsDepth);
        keywords.Enable(kKeywordShadowsSingleCascade);
        SetShadowKeywords(keywords, c.lightType, c.shadowType, c.projection, c.screenSpace, c.soft);
        ShaderKeywordSet expected;
        for (int on : c.expectedOn)
            if (on >= 0)
                expected.Enable(on);
        // The cascade keyword is not the receivers' to change.
        expected.Enable(kKeywordShadowsSingleCascade);
        for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
            EXPECT_EQ(keywords.IsEnabled(k), expected.IsEnabled(k)) << "light " << c.lightType << " keyword " << k;
        ClearShadowKeywords(keywords);
        for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
            EXPECT_FALSE(keywords.IsEnabled(k));
    }
}

TEST(ShadowMapSetup, CascadeParametersAndSingleCascadeKeyword)
{
    RecordingDeviceScope device;
    GlobalShaderState state;
    Matrix4x4f matrices[4];
    for (int k = 0; k < 4; ++k)
        matrices[k].SetScale(Vector3f(1.0f / float(k + 1), 1.0f, 1.0f));
    const float distances[5] = {0.3f, 5.0f, 10.0f, 20.0f, 40.0f};
    const Vector4f spheres[4] = {Vector4f(1, 2, 3, 4), Vector4f(0, 0, 0, 9), Vector4f(0, 0, 0, 16), Vector4f(0, 0, 0, 25)};
    SetCascadedShadowParameters(state, matrices, 4, distances, spheres);
    EXPECT_FALSE(state.GetKeywords().IsEnabled(kKeywordShadowsSingleCascade));
    const auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return index >= 0 ? GetGfxDevice().GetBuiltinVectors()[index] : Vector4f(-1, -1, -1, -1);
    };
    const Vector4f scales = vector("norva_ShadowCascadeScales");
    EXPECT_NEAR(scales.y, 2.0f, 1e-4f);
    EXPECT_NEAR(scales.w, 4.0f, 1e-4f);
    EXPECT_EQ(vector("norva_ShadowSplitSqRadii"), Vector4f(4, 9, 16, 25));
    EXPECT_EQ(vector("_LightSplitsFar"), Vector4f(5, 10, 20, 40));
    SetCascadedShadowParameters(state, matrices, 1, distances, spheres);
    EXPECT_TRUE(state.GetKeywords().IsEnabled(kKeywordShadowsSingleCascade));
}

// A light shining straight down onto a floor at y = 0 under a caster at
// y = 2, seen by a camera above looking along +z: a floor point and the
// caster point above it land on the same map texel, the caster nearer.
TEST(ShadowMapSetup, DirectionalCascadePutsACasterAboveItsShadow)
{
    const ShadowCullData cull = CameraLookingAlongZ();
    for (const bool stable : {false, true})
    {
        DirectionalCascadeInput input;
        input.cull = &cull;
        input.right = Vector3f(1, 0, 0);
        input.up = Vector3f(0, 0, 1);
        input.forward = Vector3f(0, -1, 0);
        input.casterMin = Vector3f(-0.5f, 1.5f, 4.5f);
        input.casterMax = Vector3f(0.5f, 2.5f, 5.5f);
        input.receiverMin = Vector3f(-10, -0.1f, 0);
        input.receiverMax = Vector3f(10, 2.5f, 20);
        input.stableFit = stable;
        input.tileWidth = input.tileHeight = 512;
        ShadowCascadeInfo cascade;
        ComputeDirectionalCascade(input, 0.0f, 1.0f, cascade);
        ASSERT_TRUE(cascade.valid) << "stable " << stable;
        const Vector3f caster = TransformShadowPoint(cascade.shadowMatrix, Vector3f(0.2f, 2.0f, 5.0f));
        const Vector3f floor = TransformShadowPoint(cascade.shadowMatrix, Vector3f(0.2f, 0.0f, 5.0f));
        EXPECT_NEAR(caster.x, floor.x, 1e-4f);
        EXPECT_NEAR(caster.y, floor.y, 1e-4f);
        EXPECT_LT(caster.z, floor.z);
        for (const Vector3f& p : {caster, floor})
        {
            EXPECT_GT(p.x, 0.0f);
            EXPECT_LT(p.x, 1.0f);
            EXPECT_GT(p.z, 0.0f);
            EXPECT_LT(p.z, 1.0f);
        }
        EXPECT_EQ(cascade.sphereRadius > 0.0f, stable);
    }
    // No caster seen: the cascade is not rendered.
    DirectionalCascadeInput empty;
    empty.cull = &cull;
    empty.casterMin = Vector3f(1, 1, 1);
    empty.casterMax = Vector3f(-1, -1, -1);
    ShadowCascadeInfo cascade;
    ComputeDirectionalCascade(empty, 0.0f, 1.0f, cascade);
    EXPECT_FALSE(cascade.valid);
    const Matrix4x4f zero = InvalidWorldToShadow(true);
    EXPECT_EQ(zero[14], 1.0f);
    EXPECT_EQ(zero[0], 0.0f);
    // The second tile of a two-cascade atlas is the right half.
    const Matrix4x4f placed = ApplyCascadeAtlas(Matrix4x4f::identity, 1, 0, 2, 1);
    EXPECT_FLOAT_EQ(placed.MultiplyPoint3(Vector3f(0, 0.5f, 0)).x, 0.5f);
    EXPECT_FLOAT_EQ(placed.MultiplyPoint3(Vector3f(1, 0.5f, 0)).x, 1.0f);
}

// Close fit: the light's box holds only the part of the slice that holds
// receivers. The camera looks along +z with a 60-degree view; a floor one
// unit below it enters the view 1.73 units ahead (where the frustum's bottom
// reaches it), so the light's box along z runs from there to the shadow
// distance, not from the near plane. A receiver box wholly inside the slice
// is its own focus.
TEST(ShadowMapSetup, CloseFitKeepsWhereTheSliceMeetsTheReceivers)
{
    const ShadowCullData cull = CameraLookingAlongZ();
    struct Case
    {
        Vector3f receiverMin, receiverMax;
        float width, height; // along x and along z
    };
    const float reach = 20.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {Vector3f(-100, -1.01f, -100), Vector3f(100, -0.99f, 100), 2.0f * reach, 20.0f - 0.99f / std::tan(30.0f * 3.14159265f / 180.0f)},
        {Vector3f(-0.5f, -0.5f, 4.5f), Vector3f(0.5f, 0.5f, 5.5f), 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        DirectionalCascadeInput input;
        input.cull = &cull;
        input.right = Vector3f(1, 0, 0);
        input.up = Vector3f(0, 0, 1);
        input.forward = Vector3f(0, -1, 0);
        input.casterMin = Vector3f(-0.5f, -0.5f, 4.5f);
        input.casterMax = Vector3f(0.5f, 0.5f, 5.5f);
        input.receiverMin = c.receiverMin;
        input.receiverMax = c.receiverMax;
        input.tileWidth = input.tileHeight = 512;
        ShadowCascadeInfo cascade;
        ComputeDirectionalCascade(input, 0.0f, 1.0f, cascade);
        ASSERT_TRUE(cascade.valid) << "receivers up to z " << c.receiverMax.z;
        EXPECT_NEAR(2.0f / cascade.projection(0, 0), c.width, 0.05f);
        EXPECT_NEAR(2.0f / cascade.projection(1, 1), c.height, 0.05f);
    }
    // Receivers wholly outside the slice: nothing to fit.
    DirectionalCascadeInput behind;
    behind.cull = &cull;
    behind.casterMin = Vector3f(-1, -1, -1);
    behind.casterMax = Vector3f(1, 1, 1);
    behind.receiverMin = Vector3f(-1, -1, -10);
    behind.receiverMax = Vector3f(1, 1, -5);
    ShadowCascadeInfo none;
    ComputeDirectionalCascade(behind, 0.0f, 1.0f, none);
    EXPECT_FALSE(none.valid);
}

// Casters per cascade for a camera looking along +z and a light shining
// straight down, two close-fit cascades split at a third of the range
// (6.87 units ahead): a caster near the camera draws only in the first, a
// far one only in the second, one across the split in both. With stable
// fit a caster beside a cascade's sphere, seen along the light, leaves it.
TEST(ShadowMapRendering, CastersAreCulledPerCascade)
{
    const ShadowCullData cull = CameraLookingAlongZ();
    const Vector3f right(1, 0, 0), up(0, 0, 1), forward(0, -1, 0);
    ShadowCascadeInfo cascades[2];
    for (int k = 0; k < 2; ++k)
    {
        DirectionalCascadeInput input;
        input.cull = &cull;
        input.right = right;
        input.up = up;
        input.forward = forward;
        input.casterMin = Vector3f(-1, -1, 1);
        input.casterMax = Vector3f(1, 0, 16);
        input.receiverMin = Vector3f(-100, -1.01f, -100);
        input.receiverMax = Vector3f(100, -0.99f, 100);
        input.tileWidth = input.tileHeight = 512;
        input.cascadeCount = 2;
        ComputeDirectionalCascade(input, k == 0 ? 0.0f : 1.0f / 3.0f, k == 0 ? 1.0f / 3.0f : 1.0f, cascades[k]);
        ASSERT_TRUE(cascades[k].valid) << k;
    }
    EXPECT_NEAR(cascades[0].farSplit, 6.87f, 0.05f);
    const AABB boxes[] = {AABB(Vector3f(0, -0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(0, -0.5f, 15), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0, -0.5f, 6.9f), Vector3f(0.5f, 0.5f, 0.5f))};
    ShadowCasterRecord records[3];
    for (int r = 0; r < 3; ++r)
        records[r].bounds = &boxes[r];
    CullShadowCastersByCascade(cull, cascades, 2, false, right, up, forward, records, 3);
    EXPECT_EQ(records[0].mask, 1);
    EXPECT_EQ(records[1].mask, 2);
    EXPECT_EQ(records[2].mask, 3);

    // One close-fit cascade draws every caster.
    CullShadowCastersByCascade(cull, cascades, 1, false, right, up, forward, records, 3);
    EXPECT_EQ(records[1].mask, 2) << "left as it was";

    ShadowCascadeInfo sphere;
    sphere.valid = true;
    sphere.sphereCenter = Vector3f(0, 0, 5);
    sphere.sphereRadius = 3.0f;
    const AABB inside(Vector3f(0, -1, 5), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB beside(Vector3f(10, -1, 5), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowCasterRecord stable[2];
    stable[0].bounds = &inside;
    stable[1].bounds = &beside;
    CullShadowCastersByCascade(cull, &sphere, 1, true, right, up, forward, stable, 2);
    EXPECT_EQ(stable[0].mask, 1);
    EXPECT_EQ(stable[1].mask, 0);
}

TEST(ShadowMapSetup, MissingScreenSpaceShaderIsReportedOnce)
{
    ClearLogOnceSet();
    LogCapture log;
    EXPECT_EQ(GetScreenSpaceShadowsMaterial(), nullptr);
    EXPECT_EQ(GetScreenSpaceShadowsMaterial(), nullptr);
    EXPECT_EQ(log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u);
    CleanupScreenSpaceShadowsMaterial();
    ClearLogOnceSet();
}

TEST(ShadowMapRendering, SortKeyOrdersByTwoSidedMaterialMeshThenDepth)
{
    const uint64_t key = MakeShadowCasterSortKey(0.5f, 0x1FF, 0x12345, 0xFFFFFFu, true);
    EXPECT_EQ(key >> 63, 1u);
    EXPECT_EQ((key >> 40) & 0x7FFFFF, 0x7FFFFFu);
    EXPECT_EQ((key >> 24) & 0xFFFF, 0x2345u);
    EXPECT_EQ((key >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ(key & 0xFFFF, uint64_t(0.5f * 16383.0f));
    // Depth behind the camera reads as 0, past the far plane as the far plane.
    EXPECT_EQ(MakeShadowCasterSortKey(-2.0f, 0, 0, 0, false), 0u);
    EXPECT_EQ(MakeShadowCasterSortKey(7.0f, 0, 0, 0, false), 16383u);
    // The material decides before the depth: draws sharing a pass batch.
    EXPECT_LT(MakeShadowCasterSortKey(0.9f, 0, 0, 1, false), MakeShadowCasterSortKey(0.1f, 0, 0, 2, false));
}

// Records go to nodes that cast shadows through a material whose shader has
// a shadow-caster pass; the visible casters' box is what the camera sees,
// or every caster's when it sees none.
TEST(ShadowMapRendering, CastersAreTheNodesWithAShadowCasterPass)
{
    lumicode_test::ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    const auto makeShader = [](bool caster) {
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = caster ? "Test/Caster" : "Test/Plain";
        SerializedSubShader subShader;
        SerializedPass pass = lumicode_test::UsableSerializedPass();
        if (caster)
            pass.m_State.m_Tags.tags.Set(Lumicode::GetShaderTagID("LightMode"), Lumicode::GetShaderTagID("ShadowCaster"));
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeAfterLoad(0);
        return shader;
    };
    Shader* casterShader = makeShader(true);
    Shader* plainShader = makeShader(false);
    SharedMaterialData* casterMaterial = NORVA_NEW(SharedMaterialData, kMemMaterial)();
    casterMaterial->shader = casterShader;
    SharedMaterialData* plainMaterial = NORVA_NEW(SharedMaterialData, kMemMaterial)();
    plainMaterial->shader = plainShader;

    ShadowCullData cull;
    const float s = std::sqrt(0.5f);
    cull.cameraCullPlanes[kFrustumLeft] = Plane(Vector3f(s, 0, s), 0);
    cull.cameraCullPlanes[kFrustumRight] = Plane(Vector3f(-s, 0, s), 0);
    cull.cameraCullPlanes[kFrustumBottom] = Plane(Vector3f(0, s, s), 0);
    cull.cameraCullPlanes[kFrustumTop] = Plane(Vector3f(0, -s, s), 0);
    cull.cameraCullPlanes[kFrustumNear] = Plane(Vector3f(0, 0, 1), -1);
    cull.cameraCullPlanes[kFrustumFar] = Plane(Vector3f(0, 0, -1), 10);

    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeMaterial casterSlot{casterMaterial, -1};
    RenderNodeMaterial plainSlot{plainMaterial, -1};
    struct NodeCase
    {
        RenderNodeMaterial* slot;
        uint32_t castMode;
        Vector3f center;
    };
    const NodeCase nodes[] = {
        {&casterSlot, 1, Vector3f(0, 0, 5)},   // seen, casts
        {&casterSlot, 0, Vector3f(0, 0, 6)},   // casts nothing
        {&plainSlot, 1, Vector3f(0, 0, 7)},    // no caster pass
        {&casterSlot, 2, Vector3f(50, 0, 5)},  // out of view, two-sided
    };
    for (const NodeCase& c : nodes)
    {
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.materials = c.slot;
        node.materialCount = 1;
        node.data.rendererFlags = c.castMode << kRendererCastShadowsShift;
        node.worldAABB = AABB(c.center, Vector3f(1, 1, 1));
    }
    ShadowCasterSet casters;
    GatherShadowCasters(queue, cull, nullptr, -1, casters);
    ASSERT_EQ(casters.records.size(), 2u);
    EXPECT_EQ(casters.records[0].nodeIndex, 0);
    EXPECT_EQ(casters.records[1].nodeIndex, 3);
    EXPECT_EQ(casters.passes.size(), 2u);
    EXPECT_EQ(casters.records[1].firstPass, 1u);
    EXPECT_EQ(casters.records[1].endPass, 2u);
    EXPECT_EQ(casters.visibleMin, Vector3f(-1, -1, 4));
    EXPECT_EQ(casters.visibleMax, Vector3f(1, 1, 6));

    // Nothing in view: the box of every caster.
    queue.GetNode(0).worldAABB = AABB(Vector3f(-50, 0, 5), Vector3f(1, 1, 1));
    GatherShadowCasters(queue, cull, nullptr, -1, casters);
    EXPECT_EQ(casters.visibleMin, Vector3f(-51, -1, 4));
    EXPECT_EQ(casters.visibleMax, Vector3f(51, 1, 6));

    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).materials = nullptr;
    casterMaterial->Release(kMemMaterial);
    plainMaterial->Release(kMemMaterial);
    DestroyObjectChecked(casterShader);
    DestroyObjectChecked(plainShader);
}

// A point a little way out along each cube face's forward direction lands in
// the middle of that face; a spot light's axis lands in the middle of its map.
TEST(ShadowMapSetup, PointFacesAndSpotMatricesLookAlongTheLight)
{
    const Vector3f position(1, 2, 3);
    Matrix4x4f views[6], projections[6];
    Vector3f forwards[6];
    ComputePointLightShadowFaces(position, 10.0f, 0.2f, views, projections, forwards);
    const Vector3f expected[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(forwards[f], expected[f]) << "face " << f;
        Matrix4x4f clip = projections[f];
        clip *= views[f];
        const Vector3f p = TransformShadowPoint(clip, position + expected[f] * 5.0f);
        EXPECT_NEAR(p.x, 0.0f, 1e-5f) << "face " << f;
        EXPECT_NEAR(p.y, 0.0f, 1e-5f) << "face " << f;
        EXPECT_GT(p.z, -1.0f);
        EXPECT_LT(p.z, 1.0f);
    }

    SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
    light->type = kLightSpot;
    light->range = 8.0f;
    light->cotanHalfSpotAngle = 1.0f;
    light->localToWorld.SetTranslate(position);
    Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
    Matrix4x4f view, projection, worldToShadow;
    ComputeSpotLightShadowMatrices(*light, false, view, projection, worldToShadow);
    const Vector3f centre = TransformShadowPoint(worldToShadow, position + Vector3f(0, 0, 4));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // The cone's edge at 45 degrees reaches the map's edge.
    EXPECT_NEAR(TransformShadowPoint(worldToShadow, position + Vector3f(4, 0, 4)).x, 1.0f, 1e-4f);
    light->Release(kMemRenderer);
}

// The soft filters read up to two and a half texels around a lookup (a
// 5 x 5 block, bilinear at its edge). With two cascades side by side in one
// map, a floor point looked up in the cascade that holds it (by its sphere
// with stable fit, by its view depth with close fit) lands far enough inside
// that cascade's tile for every tap to stay in it: the light's box of each
// cascade is widened by ten texels, and the snap to whole texels moves it
// by less than one.
TEST(ShadowMapSetup, ACascadesLookupsStayInsideItsTileWithRoomForTheSoftFilter)
{
    const ShadowCullData cull = CameraLookingAlongZ();
    const int32_t tile = 256;
    const float fractions[3] = {0.0f, 1.0f / 3.0f, 1.0f};
    for (const bool stable : {false, true})
    {
        ShadowCascadeInfo cascades[2];
        Matrix4x4f worldToShadow[2];
        for (int k = 0; k < 2; ++k)
        {
            DirectionalCascadeInput input;
            input.cull = &cull;
            input.right = Vector3f(1, 0, 0);
            input.up = Vector3f(0, 0, 1);
            input.forward = Vector3f(0, -1, 0);
            input.casterMin = Vector3f(-1, -1, 1);
            input.casterMax = Vector3f(1, 0, 16);
            input.receiverMin = Vector3f(-100, -1.01f, -100);
            input.receiverMax = Vector3f(100, -0.99f, 100);
            input.stableFit = stable;
            input.tileWidth = input.tileHeight = tile;
            input.cascadeCount = 2;
            ComputeDirectionalCascade(input, fractions[k], fractions[k + 1], cascades[k]);
            ASSERT_TRUE(cascades[k].valid) << "stable " << stable << " cascade " << k;
            worldToShadow[k] = ApplyCascadeAtlas(cascades[k].shadowMatrix, k, 0, 2, 1);
        }
        int looked = 0;
        float closest = float(tile);
        for (float z = 0.5f; z < 20.0f; z += 0.25f)
            for (float x = -12.0f; x <= 12.0f; x += 0.25f)
            {
                const Vector3f p(x, -1.0f, z);
                int k = -1;
                if (stable)
                {
                    for (int c = 1; c >= 0; --c)
                        if (SqrMagnitude(p - cascades[c].sphereCenter) < cascades[c].sphereRadius * cascades[c].sphereRadius)
                            k = c;
                }
                else if (std::fabs(x) < z * std::tan(30.0f * 3.14159265f / 180.0f) && z > 1.0f / std::tan(30.0f * 3.14159265f / 180.0f))
                    for (int c = 0; c < 2; ++c)
                        if (z >= cascades[c].nearSplit && z < cascades[c].farSplit)
                            k = c;
                if (k < 0)
                    continue;
                ++looked;
                const Vector3f uv = TransformShadowPoint(worldToShadow[k], p);
                const float column = uv.x * float(2 * tile) - float(k * tile);
                const float row = uv.y * float(tile);
                closest = std::min({closest, column, float(tile) - column, row, float(tile) - row});
                ASSERT_TRUE(column >= 2.5f && column <= float(tile) - 2.5f && row >= 2.5f && row <= float(tile) - 2.5f)
                    << "stable " << stable << " cascade " << k << " point " << x << ", " << z << ": texel " << column << ", " << row;
            }
        EXPECT_GT(looked, 1000) << "stable " << stable;
        EXPECT_LT(closest, 12.0f) << "the lookups come near the tiles' margins (stable " << stable << ")";
    }
}

namespace
{
std::vector<uint32_t> s_DrawnCasters;
void DrawCaster(const RenderNode*, uint32_t node, uint32_t, int32_t)
{
    s_DrawnCasters.push_back(node);
}
void DrawCasters(const RenderNode*, const RenderNodeDrawItem* items, uint32_t count, uint32_t)
{
    for (uint32_t i = 0; i < count; ++i)
        s_DrawnCasters.push_back(items[i].nodeIndex);
}
} // namespace

// A spot light's 300 casters are drawn by one render job the device runs,
// nearest first; with jobified rendering the records are cut into runs of
// consecutive casters (n / 128 + 1 jobs, at most one per worker), each run
// sorted and drawn by its own job, in order, on the calling thread. Caster
// i lies at depth 31 - i / 10, so one job draws 299 down to 0 and three
// jobs draw 99 to 0, 199 to 100, then 299 to 200.
TEST(ShadowMapRendering, CasterDrawsAreSplitIntoTheDevicesRenderJobs)
{
    const bool ownsJobs = GetJobSystem() == nullptr;
    if (ownsJobs)
        CreateJobSystem();
    {
        lumicode_test::ScopedTestDevice device;
        lumicode_test::ScopedCaps caps;
        caps->glslProgramKindCount = 1;
        caps->glslProgramKinds[0] = 4;
        const bool ownsState = GetGlobalShaderState() == nullptr;
        if (ownsState)
            GlobalShaderState::Create();
        const bool ownsPool = GetTemporaryRenderTexturePool() == nullptr;
        if (ownsPool)
            CreateTemporaryRenderTexturePool();
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/Caster Jobs";
        SerializedSubShader subShader;
        SerializedPass pass = lumicode_test::UsableSerializedPass();
        pass.m_State.m_Tags.tags.Set(Lumicode::GetShaderTagID("LightMode"), Lumicode::GetShaderTagID("ShadowCaster"));
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeAfterLoad(0);
        SharedMaterialData* material = NORVA_NEW(SharedMaterialData, kMemMaterial)();
        material->shader = shader;

        constexpr uint32_t kCount = 300;
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNodeMaterial slot{material, -1};
        for (uint32_t i = 0; i < kCount; ++i)
        {
            RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
            node.materials = &slot;
            node.materialCount = 1;
            node.data.rendererFlags = 1u << kRendererCastShadowsShift;
            node.worldAABB = AABB(Vector3f(0, 0, 31.0f - float(i) * 0.1f), Vector3f(0.01f, 0.01f, 0.01f));
            node.drawCallback = DrawCaster;
            node.batchDrawCallback = DrawCasters;
        }
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        light->type = kLightSpot;
        light->range = 60.0f;
        light->spotAngle = 90.0f;
        light->shadowType = 1;
        light->shadowCustomResolution = 64;
        light->Precalc();
        ShadowCullData cull;
        // Sort depth grows with z: z / w = z / 100.
        cull.worldToClip.SetScale(Vector3f(1.0f, 1.0f, 0.01f));
        cull.viewWidth = cull.viewHeight = 64.0f;
        SpotShadowInput input;
        input.queue = &queue;
        input.light = light;
        input.cull = &cull;
        const QualitySetting quality;

        const int32_t workers = int32_t(std::max(GetJobWorkerCount(), 1u));
        for (const bool jobified : {false, true})
        {
            SCOPED_TRACE(jobified ? "jobified" : "not jobified");
            const int32_t jobs = jobified ? GetShadowMapJobCount(kLightSpot, workers, int32_t(kCount)) : 1;
            // With one job worker there is nothing to split.
            if (jobified && jobs < 2)
                continue;
            s_DrawnCasters.clear();
            device->ClearCalls();
            GlobalShaderState state(*GetGlobalShaderState());
            state.SetJobifiedRendering(jobified);
            ShadowMapResult result;
            ASSERT_TRUE(RenderSpotShadowMap(input, quality, state, result));
            GetTemporaryRenderTexturePool()->ReleaseTemporary(result.map);
            RenderTexture::SetActive(nullptr);

            std::vector<uint32_t> expected;
            for (int32_t k = 0; k < jobs; ++k)
            {
                int32_t first = 0, count = 0;
                GetShadowMapJobRecords(int32_t(kCount), jobs, k, first, count);
                for (int32_t i = first + count - 1; i >= first; --i)
                    expected.push_back(uint32_t(i));
            }
            EXPECT_EQ(s_DrawnCasters, expected);
            size_t tasks = 0;
            for (const MockGfxCall& call : device->Calls())
                if (call.name == "ExecuteAsync")
                {
                    ++tasks;
                    EXPECT_EQ(call.arguments.substr(0, call.arguments.find(',')), std::to_string(jobs));
                    EXPECT_EQ(call.thread, std::this_thread::get_id());
                }
            EXPECT_EQ(tasks, 1u) << "one hand-over of all the jobs";
        }

        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).materials = nullptr;
        light->Release(kMemRenderer);
        material->Release(kMemMaterial);
        DestroyObjectChecked(shader);
        if (ownsPool)
            DestroyTemporaryRenderTexturePool();
        if (ownsState)
            GlobalShaderState::Destroy();
    }
    if (ownsJobs)
        DestroyJobSystem();
}
