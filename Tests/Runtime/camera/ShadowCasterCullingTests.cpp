// Shadow-caster culling per light: the caster test's rules, and the job
// blocks of every worker count giving the brute-force answer.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/ShadowCasterCulling.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
// A renderer whose box, layer, shadow casting and lightmapping are set by the test. The world box
// is written directly and UpdateTransformInfo does nothing, so that box stays as given whatever
// the transform says.
class CasterRenderer : public BaseRenderer
{
public:
    CasterRenderer(const AABB& box, uint32_t layer, bool castsShadows, bool lightmapped) : BaseRenderer(7), m_Layer(layer)
    {
        m_RendererData.worldAABB = box;
        // Its own box around the origin, moved into place by its transform.
        m_RendererData.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), box.m_Extent);
        m_RendererData.worldMatrix.SetTranslate(box.m_Center);
        SetFlagBits(kRendererCastShadowsShift, 3, castsShadows ? 1 : 0);
        // 0xFFFF stands for no lightmap; 0 is a valid index and makes the renderer count as
        // lightmapped.
        m_RendererData.copied.lightmapIndex = lightmapped ? 0 : 0xFFFF;
        ClearDirtyBytes();
    }
    uint32_t GetLayer() const override { return m_Layer; }
    // Changes the matrix but not the world box, so a test can make the two disagree and see which
    // one a cull goes by.
    void MoveTransform(const Vector3f& to) { m_RendererData.worldMatrix.SetTranslate(to); }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}

private:
    uint32_t m_Layer;
};

// Renderers, nodes and bounds are parallel arrays: index i names the same item in all three, and
// culling results are such indices. Items should be added only through Add, which keeps them in
// step.
struct CasterScene
{
    std::vector<std::unique_ptr<CasterRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    // The returned reference survives later adds, since each renderer is its own allocation.
    // Pointers taken from nodes.data() or bounds.data() do not, so they are fetched after the last
    // Add.
    CasterRenderer& Add(const AABB& box, uint32_t layer, bool castsShadows = true, bool lightmapped = false)
    {
        renderers.push_back(std::make_unique<CasterRenderer>(box, layer, castsShadows, lightmapped));
        SceneNode node;
        node.renderer = renderers.back().get();
        node.layer = layer;
        nodes.push_back(node);
        bounds.push_back(box);
        return *renderers.back();
    }
};

// Owns the job system for one pass of a test. A count of 0 leaves the pointer null, which is how
// the tests ask for culling without workers.
struct ShadowCasterWorkers
{
    std::unique_ptr<JobSystem> system;
    explicit ShadowCasterWorkers(uint32_t count)
    {
        if (count > 0)
            system = std::make_unique<JobSystem>(count, 64 * 1024, 0, 0, "Caster Test", "Caster Worker");
    }
    ~ShadowCasterWorkers()
    {
        // The workers are told to finish what is queued and quit before the job system is
        // destroyed.
        if (system != nullptr)
            system->Stop(JobSystem::kQuitWhenIdle);
    }
};
} // namespace

TEST(ShadowCasterCulling, CasterTestRules)
{
    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(100, 100);
    // A distance of 0 means no limit for that layer; only layer 2 gets one.
    float distances[32] = {};
    distances[2] = 20.0f;
    camera->SetLayerCullDistances(distances);
    ShadowCullData data;
    PrepareShadowCullData(*camera, data);
    ShadowCasterTestRecord record;
    // The record points at data, so a field changed in data later in the test takes effect without
    // preparing it again.
    record.data = &data;
    record.casterLayerMask = ~(1u << 4);

    CasterScene scene;
    const AABB near(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    const AABB far(Vector3f(0, 0, 40), Vector3f(1, 1, 1));
    scene.Add(near, 0);
    scene.Add(near, 0, false);       // casts no shadows
    scene.Add(near, 4);              // layer outside the caster mask
    scene.Add(near, 0, true, true);  // lightmapped
    scene.Add(near, 2);              // within layer 2's distance
    scene.Add(far, 2);               // beyond it
    scene.Add(far, 0);               // layer 0 has no distance
    scene.Add(AABB(Vector3f(0, 0, 20.5f), Vector3f(1, 1, 1)), 2); // straddles it
    std::vector<int32_t> indices = {0, 1, 2, 3, 4, 5, 6, 7};
    // Filters the index array in place: the kept indices move to the front in their old order and
    // the count is returned. What lies after that count is not looked at.
    const int32_t kept = FilterShadowCasters(record, scene.nodes.data(), scene.bounds.data(), indices.data(), 8);
    // Item 5 at z = 40 is past the limit of 20. Item 7 spans 19.5 to 21.5, and its near part keeps
    // it in.
    EXPECT_EQ(std::vector<int32_t>(indices.begin(), indices.begin() + kept), (std::vector<int32_t>{0, 3, 4, 6, 7}));

    record.lightmappedCastersExcluded = true;
    EXPECT_FALSE(IsShadowCaster(record, scene.nodes[3], scene.bounds[3]));
    // Spherical distances measure from the camera.
    data.layerCullSpherical = true;
    // The same item 7 now fails: its centre is 20.5 from the camera, over 20, though its near face
    // is at 19.5. Item 4 at 10 still passes.
    EXPECT_FALSE(IsShadowCaster(record, scene.nodes[7], scene.bounds[7]));
    EXPECT_TRUE(IsShadowCaster(record, scene.nodes[4], scene.bounds[4]));

    // A point light keeps only what its range reaches.
    record.lightPosition = Vector3f(0, 0, 14);
    // The near box ends at z = 11, so the light at 14 reaches it 3 away, although its centre is 4
    // away. The far box starts at 39 and is dropped.
    record.lightRange = 3.5f;
    indices = {0, 6};
    EXPECT_EQ(FilterPointLightShadowCasters(record, scene.nodes.data(), scene.bounds.data(), indices.data(), 2), 1);
    EXPECT_EQ(indices[0], 0);
}

TEST(ShadowCasterCulling, LightCastersMatchBruteForceForAnyWorkerCount)
{
    CasterScene scene;
    // A fixed seed, and the scene is built once before the loop, so every worker count culls the
    // same items.
    std::mt19937 random(77);
    std::uniform_real_distribution<float> position(-150.0f, 150.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    // Layers 0 to 3 all occur, so the first light's mask without layer 3 has something to drop.
    std::uniform_int_distribution<int> layer(0, 3);
    std::uniform_int_distribution<int> coin(0, 9);
    for (int i = 0; i < 10000; ++i)
        scene.Add(AABB(Vector3f(position(random), position(random), position(random) + 100.0f), Vector3f(size(random), size(random), size(random))),
                  uint32_t(layer(random)), coin(random) != 0);

    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(800, 600);
    camera->SetFar(200.0f);
    ShadowCasterLight lights[2];
    lights[0].type = kShadowLightDirectional;
    lights[0].direction = Vector3f(0.0f, -0.8f, 0.6f);
    lights[0].cullingMask = ~(1u << 3);
    lights[1].type = kShadowLightPoint;
    lights[1].position = Vector3f(0.0f, 40.0f, 60.0f);

    std::vector<int32_t> first[2];
    // 0 has to come first: its result is the reference the other worker counts are compared with.
    for (uint32_t workerCount : {0u, 1u, 3u, 7u})
    {
        SCOPED_TRACE(workerCount);
        // Declared before the culling data and results, so it is destroyed after them.
        ShadowCasterWorkers workers(workerCount);
        CameraCullingData data;
        data.jobSystem = workers.system.get();
        FillCameraCullingParameters(*camera, data.parameters);
        data.cullShadowCasters = true;
        data.shadowCullData = NORVA_NEW(ShadowCullData, kMemTempJobAlloc)();
        PrepareShadowCullData(*camera, *data.shadowCullData);
        // Points into the scene's vectors, so nothing may be added to the scene while the jobs can
        // run.
        data.lists[kDynamicRenderers] = SceneCullingList{scene.nodes.data(), scene.bounds.data(), int32_t(scene.nodes.size())};
        LightShadowCasterCulling results[2];
        ScheduleShadowCasterCulling(lights, 2, data, results);
        for (int l = 0; l < 2; ++l)
        {
            // The casters are written by jobs, so they can be read only after the light's fence is
            // done.
            SyncJobFence(results[l].fence);
            const VisibleIndexList& casters = results[l].casters[kDynamicRenderers];
            // Only the first count entries are results, so the array is cut there.
            const std::vector<int32_t> found(casters.indices.begin(), casters.indices.begin() + casters.count);
            // Brute force: every item, the light's planes one box at a time.
            std::vector<int32_t> expected;
            // Uses the planes, mask and test record the culling itself produced, so this checks
            // how the work is split and merged, not how the planes are made. It walks upwards, so
            // the jobs' results must come out in ascending order too.
            for (size_t i = 0; i < scene.nodes.size(); ++i)
                if ((results[l].parameters.cullingMask & (1u << scene.nodes[i].layer)) != 0 &&
                    IsBoxInsidePlanes(scene.bounds[i], results[l].parameters.planes, results[l].parameters.planeCount) &&
                    IsShadowCaster(results[l].test, scene.nodes[i], scene.bounds[i]))
                    expected.push_back(int32_t(i));
            EXPECT_EQ(found, expected) << "light " << l;
            // Bounds instead of an exact count: they show that culling kept some and dropped some,
            // and the random distributions may give other values with another standard library.
            EXPECT_GT(found.size(), 100u);
            EXPECT_LT(found.size(), scene.nodes.size());
            if (workerCount == 0)
                first[l] = found;
            else
                EXPECT_EQ(found, first[l]);
        }
        EXPECT_EQ(results[0].parameters.cullingMask, ~(1u << 3));
        // The stored direction is the light's own one negated, so it points towards the light.
        EXPECT_EQ(results[0].lightDirection, Vector3f(0.0f, 0.8f, -0.6f));
        // Caster culling leaves the camera's visible lists empty.
        EXPECT_EQ(data.visible[kDynamicRenderers].count, 0);
    }
}

TEST(ShadowCasterCulling, NothingIsScheduledWithoutLightsOrCasterCulling)
{
    ScopedManager<Camera> camera;
    CameraCullingData data;
    ShadowCasterLight light;
    LightShadowCasterCulling result;
    // A light is passed in, but cullShadowCasters was not turned on, so the result keeps its empty
    // state.
    ScheduleShadowCasterCulling(&light, 1, data, &result);
    EXPECT_EQ(result.parameters.planeCount, 0);
    EXPECT_EQ(result.casters[kDynamicRenderers].count, 0);
}

TEST(ShadowCasterCulling, ExtraLightsKeepCastersByLightType)
{
    CasterScene scene;
    const Vector3f half(0.5f, 0.5f, 0.5f);
    scene.Add(AABB(Vector3f(0, 0, 20), half), 0);          // 0: in the spot cone and the point sphere
    scene.Add(AABB(Vector3f(0, 0, 40), half), 0);          // 1: beyond both ranges
    scene.Add(AABB(Vector3f(8, 0, 20), half), 0);          // 2: beside the cone, in the sphere
    scene.Add(AABB(Vector3f(0, 1, 20), half), 0, false);   // 3: casts no shadow
    // Its stored box is within both lights' reach, at 12 deep for the spot and about 12.04 from
    // the point light. Only the transform puts it outside: the spot drops it, while the point
    // light, going by the box, keeps it.
    scene.Add(AABB(Vector3f(0, -1, 22), half), 0).MoveTransform(Vector3f(30, 0, 22)); // 4: its transform puts it outside

    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(800, 600);
    camera->SetFar(200.0f);
    ShadowCasterLight lights[3];
    lights[1].type = kShadowLightSpot;
    lights[1].position = Vector3f(0, 0, 10);
    // Half the angle is 15 degrees, so at depth 10 the cone is about 2.7 wide to each side. Item 2
    // starts at x = 7.5 and is outside.
    lights[1].spotAngle = 30.0f;
    lights[1].range = 20.0f;
    // Moves the light's position to the origin of its own space; it has to agree with the position
    // above.
    lights[1].worldToLight.SetTranslate(Vector3f(0, 0, -10));
    lights[2].type = kShadowLightPoint;
    lights[2].position = Vector3f(0, 0, 10);
    // Item 2 is sqrt(64 + 100), about 12.8, from the light and so within 14; item 1 is 30 away.
    lights[2].range = 14.0f;

    for (uint32_t workerCount : {0u, 3u})
    {
        SCOPED_TRACE(workerCount);
        ShadowCasterWorkers workers(workerCount);
        CameraCullingData data;
        data.jobSystem = workers.system.get();
        FillCameraCullingParameters(*camera, data.parameters);
        data.cullShadowCasters = true;
        data.shadowCullData = NORVA_NEW(ShadowCullData, kMemTempJobAlloc)();
        PrepareShadowCullData(*camera, *data.shadowCullData);
        data.lists[kDynamicRenderers] = SceneCullingList{scene.nodes.data(), scene.bounds.data(), int32_t(scene.nodes.size())};
        LightShadowCasterCulling results[3];
        // Only lights 1 and 2 are the extra ones.
        ScheduleExtraLightShadowCasterCulling(lights, 1, 3, data, results);
        // Results are stored at the light's own index, so slot 0 stays untouched. The first
        // expected list is only a filler for it.
        EXPECT_EQ(results[0].parameters.planeCount, 0);
        const std::vector<int32_t> expected[3] = {{}, {0}, {0, 2, 4}};
        for (int l = 1; l < 3; ++l)
        {
            SyncJobFence(results[l].fence);
            EXPECT_EQ(results[l].kind, kShadowCasterCullingExtraLight);
            const VisibleIndexList& casters = results[l].casters[kDynamicRenderers];
            EXPECT_EQ(std::vector<int32_t>(casters.indices.begin(), casters.indices.begin() + casters.count), expected[l]) << "light " << l;
        }
    }
}

TEST(ShadowCasterCulling, SpotFrustumLooksAlongTheLightsForwardAxis)
{
    const Matrix4x4f vp = CalculateSpotLightViewProjection(90.0f, 10.0f, Matrix4x4f::identity);
    Plane planes[6];
    ExtractFrustumPlanes(vp, planes);
    const Vector3f small(0.1f, 0.1f, 0.1f);
    EXPECT_TRUE(IsBoxInsidePlanes(AABB(Vector3f(0, 0, 5), small), planes, 6));
    // At depth 5 a 90-degree cone reaches 5 to each side: a box up to 4.6 is in, and one starting
    // at 5.4 is out.
    EXPECT_TRUE(IsBoxInsidePlanes(AABB(Vector3f(4.5f, 0, 5), small), planes, 6));
    EXPECT_FALSE(IsBoxInsidePlanes(AABB(Vector3f(0, 0, -5), small), planes, 6));
    // The range is the far plane: this box starts at 10.4, past 10.
    EXPECT_FALSE(IsBoxInsidePlanes(AABB(Vector3f(0, 0, 10.5f), small), planes, 6));
    EXPECT_FALSE(IsBoxInsidePlanes(AABB(Vector3f(0, 5.5f, 5), small), planes, 6));
}
