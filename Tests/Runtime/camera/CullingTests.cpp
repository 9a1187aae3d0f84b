// Camera culling: the filter chain against a brute-force reference with any
// number of worker threads, the job split, the post-cull lists and the
// guard against culling a camera from inside its own cull.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
#include "Runtime/meshes/renderers/LODGroupManager.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Serves both as the key of the culling callback and as the index into the per-type renderer
// lists, so the two uses must agree.
const uint32_t kTestRendererType = 7;

class BoxRenderer : public BaseRenderer
{
public:
    // The box is given once as both local and world bounds. As UpdateTransformInfo does nothing
    // here, nothing moves it later, and the dirty state is cleared so that the renderer starts as
    // up to date.
    BoxRenderer(const AABB& box, uint32_t layer) : BaseRenderer(kTestRendererType), m_Layer(layer)
    {
        m_RendererData.localAABB = m_RendererData.worldAABB = box;
        ClearDirtyBytes();
    }
    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}

private:
    uint32_t m_Layer;
};

// Boxes scattered around a camera at the origin looking along +z.
struct Scene
{
    // Owns the renderers that the nodes point to. The three arrays run in parallel: index i names
    // the same box in each, and the culling results are such indices.
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    explicit Scene(int count, uint32_t seed)
    {
        // The seed fixes the sequence, so two runs of the same build cull the same boxes and a
        // failure can be repeated.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-120.0f, 120.0f);
        std::uniform_real_distribution<float> size(0.05f, 4.0f);
        std::uniform_int_distribution<int> layer(0, 5);
        for (int i = 0; i < count; ++i)
        {
            // The shift of 100 puts the centres at z from -20 to 220, so about one box in twelve
            // starts behind the camera while most lie ahead of it at varied depths.
            const AABB box(Vector3f(position(random), position(random), position(random) + 100.0f), Vector3f(size(random), size(random), size(random)));
            renderers.push_back(std::make_unique<BoxRenderer>(box, uint32_t(layer(random))));
            SceneNode node;
            node.renderer = renderers.back().get();
            // The node carries its own copy of the layer, and the reference below reads that copy,
            // so it has to match what the renderer reports.
            node.layer = renderers.back()->GetLayer();
            nodes.push_back(node);
            bounds.push_back(box);
        }
    }
};

// The same tests written out plainly: mask, the six planes one box corner
// at a time, and the layer distance.
std::vector<int32_t> BruteForce(const Scene& scene, const CullingParameters& p, bool spherical, float layer3Distance, float farPlane)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < scene.nodes.size(); ++i)
    {
        const SceneNode& node = scene.nodes[i];
        if ((p.cullingMask & (1u << node.layer)) == 0)
            continue;
        const AABB& box = scene.bounds[i];
        bool inside = true;
        for (int k = 0; k < p.planeCount && inside; ++k)
        {
            // The corner furthest along the normal.
            Vector3f corner;
            corner.x = box.m_Center.x + (p.planes[k].normal.x >= 0 ? box.m_Extent.x : -box.m_Extent.x);
            corner.y = box.m_Center.y + (p.planes[k].normal.y >= 0 ? box.m_Extent.y : -box.m_Extent.y);
            corner.z = box.m_Center.z + (p.planes[k].normal.z >= 0 ? box.m_Extent.z : -box.m_Extent.z);
            // If even the corner furthest along the normal is behind the plane, the whole box is.
            // With normal (0, 0, 1), centre z -20 and extent 4 the corner tested is at z -16. A
            // box that only straddles the plane stays in.
            inside = p.planes[k].GetDistanceToPoint(corner) >= 0.0f;
        }
        if (!inside)
            continue;
        // Only layer 3 has a distance of its own. For the other layers 0 means no distance test in
        // spherical mode, while planar mode falls back on the far plane.
        const float d = node.layer == 3 ? layer3Distance : (spherical ? 0.0f : farPlane);
        // The spherical test looks at the centre alone and ignores the extent: a layer 3 box
        // centred at (0, 30, 45) has squared distance 2925, more than 50 x 50 = 2500, and is
        // dropped.
        if (spherical && d != 0.0f && SqrMagnitude(box.m_Center) > d * d)
            continue;
        // The planar test uses the box's nearest z, which equals depth only because the camera
        // sits at the origin looking along +z. The same box with a z extent of 4 starts at 41,
        // within 50, and is kept.
        if (!spherical && box.m_Center.z - box.m_Extent.z > d)
            continue;
        // Indices are added in scene order, so the reference is sorted and can be compared with
        // the culled list element by element.
        out.push_back(int32_t(i));
    }
    return out;
}

std::vector<int32_t> Visible(const CameraCullingData& data, int list)
{
    // Only the first count entries are results; the index buffer itself may be longer, so its size
    // must not be used here.
    const VisibleIndexList& v = data.visible[list];
    return std::vector<int32_t>(v.indices.begin(), v.indices.begin() + v.count);
}

// A worker pool for one test. A count of 0 leaves the system null, which is how the tests ask for
// culling without worker threads.
struct Workers
{
    std::unique_ptr<JobSystem> system;
    explicit Workers(uint32_t count)
    {
        if (count > 0)
            system = std::make_unique<JobSystem>(count, 64 * 1024, 0, 0, "Culling Test", "Cull Worker");
    }
    // The body runs before the member is destroyed, so the threads are stopped, with their queued
    // work done, while the job system still exists.
    ~Workers()
    {
        if (system != nullptr)
            system->Stop(JobSystem::kQuitWhenIdle);
    }
};

// Atomic because blocks may be tested on several worker threads at once.
std::atomic<int> s_CallerTestCalls{0};
// Stands in for the visibility test of one block. Returning count without touching the index array
// keeps every item, so the number of calls equals the number of blocks and the visible count
// equals the input count.
int32_t CountBlocks(const SceneNode*, const AABB*, int32_t*, int32_t count, void*)
{
    s_CallerTestCalls.fetch_add(1);
    return count;
}
} // namespace

TEST(CameraCulling, VisibleListsMatchBruteForceForAnyWorkerCount)
{
    Scene scene(5000, 12345);
    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(800, 600);
    // Hides layer 5 alone, so the mask test has something to reject among the layers 0 to 5 that
    // the scene uses.
    camera->SetCullingMask(~(1u << 5));
    float distances[32] = {};
    distances[3] = 50.0f;
    camera->SetLayerCullDistances(distances);

    for (bool spherical : {false, true})
    {
        SCOPED_TRACE(spherical ? "spherical" : "planar");
        camera->SetLayerCullSpherical(spherical);
        // Filled after the spherical switch is set, since the parameters are handed to each
        // culling run below in place of the camera itself.
        CullingParameters parameters;
        FillCameraCullingParameters(*camera, parameters);
        const std::vector<int32_t> expected = BruteForce(scene, parameters, spherical, 50.0f, camera->GetFar());
        // Keeps the comparison meaningful: more than 100 boxes must survive and fewer than 2500 of
        // the 5000, so neither an empty list nor one that lets everything through could match.
        ASSERT_GT(expected.size(), 100u);
        ASSERT_LT(expected.size(), scene.nodes.size() / 2);

        std::vector<int32_t> first;
        for (uint32_t workers : {0u, 1u, 3u, 7u})
        {
            SCOPED_TRACE(workers);
            // Declared before the culling data, so the data is destroyed first and never outlives
            // the job system it points to.
            Workers pool(workers);
            CameraCullingData data;
            data.jobSystem = pool.system.get();
            data.parameters = parameters;
            data.lists[kDynamicRenderers] = SceneCullingList{scene.nodes.data(), scene.bounds.data(), int32_t(scene.nodes.size())};
            ScheduleSceneCulling(data);
            // The visible list may be read only after this wait; until then workers can still be
            // writing it.
            SyncJobFence(data.cullingFence);
            const std::vector<int32_t> visible = Visible(data, kDynamicRenderers);
            // The run without workers comes first in the list and becomes the reference for 1, 3
            // and 7 workers, so a result that depends on threading is told apart from a wrong
            // visibility test.
            if (workers == 0)
                first = visible;
            EXPECT_EQ(visible, first);
            EXPECT_EQ(visible, expected);
            EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end()));
        }
    }
}

TEST(CameraCulling, JobSplitsFollowTheMinimumItemsPerJob)
{
    BlockRange blocks[16];
    // The last argument changes the split of the same 1200 items: 1 gives three equal blocks of
    // 400, 0 gives a single block of 1200. With no items there are no blocks, even for 3.
    ASSERT_EQ(SplitVisibleRenderersIntoBlocks(blocks, 1200, 1), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blocks[i].rangeSize, 400);
    ASSERT_EQ(SplitVisibleRenderersIntoBlocks(blocks, 1200, 0), 1);
    EXPECT_EQ(blocks[0].rangeSize, 1200);
    EXPECT_EQ(SplitVisibleRenderersIntoBlocks(blocks, 0, 3), 0);

    // Scene culling: 255 items are one block, an empty list none, 1024 with 3 workers four.
    Scene scene(1024, 7);
    Workers pool(3);
    struct Case
    {
        int count;
        int blocks;
    } cases[] = {{255, 1}, {0, 0}, {1024, 4}};
    for (const Case& c : cases)
    {
        // The counter is shared by the cases, so it starts again from 0 for each one.
        s_CallerTestCalls = 0;
        CameraCullingData data;
        data.jobSystem = pool.system.get();
        data.parameters.callerTest = &CountBlocks;
        // Each case culls only the first c.count of the 1024 nodes, so one scene serves all three.
        data.lists[kDynamicRenderers] = SceneCullingList{scene.nodes.data(), scene.bounds.data(), c.count};
        ScheduleSceneCulling(data);
        SyncJobFence(data.cullingFence);
        EXPECT_EQ(s_CallerTestCalls.load(), c.blocks) << c.count;
        EXPECT_EQ(data.visible[kDynamicRenderers].count, c.count);
    }
}

namespace
{
Camera* s_RecursionCamera = nullptr;
int s_CallbackCalls = 0;
// Called for each visible renderer of the test type during the outer cull. The first call culls
// the same camera again and expects the guard to refuse it, leaving the inner data invalid.
void CullAgain(BaseRenderer&, void* camera)
{
    ++s_CallbackCalls;
    // Recursing only once keeps the expected number of log messages at exactly 1 although the
    // callback runs 1200 times.
    if (s_CallbackCalls == 1 && camera == s_RecursionCamera)
    {
        CameraCullingData inner;
        s_RecursionCamera->Cull(inner, kCullFlagForceEvenIfDisabled);
        EXPECT_FALSE(inner.valid);
    }
}
} // namespace

TEST(CameraCulling, CullThroughTheRendererRegistry)
{
    // 1200 renderers in view on layer 0, 10 behind the camera.
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    RendererRegistry& registry = GetRendererRegistry();
    for (int i = 0; i < 1210; ++i)
    {
        // Visible boxes take depths 10 to 59 and x from -3 to 3, well inside the view; the last
        // ten sit at z -20, so only the frustum test separates the two groups.
        const float z = i < 1200 ? 10.0f + float(i % 50) : -20.0f;
        renderers.push_back(std::make_unique<BoxRenderer>(AABB(Vector3f(float(i % 7) - 3.0f, 0, z), Vector3f(0.5f, 0.5f, 0.5f)), 0));
        // The registry returns a handle that the renderer must keep, since removal at the end
        // looks it up from there.
        renderers.back()->SetSceneHandle(registry.AddRenderer(renderers.back().get()));
    }
    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(640, 480);
    s_RecursionCamera = camera.Get();
    s_CallbackCalls = 0;
    // The registration is global and its callback uses this test's camera, so it is undone below
    // before the camera goes out of scope.
    RegisterRendererCullingCallback(kTestRendererType, &CullAgain);
    {
        Workers pool(3);
        LogCapture log;
        CameraCullingData data;
        data.jobSystem = pool.system.get();
        // Not on a game object: culled only because bit 0 asks for it.
        camera->Cull(data);
        EXPECT_FALSE(data.valid);
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        EXPECT_TRUE(data.valid);
        EXPECT_EQ(data.visible[kDynamicRenderers].count, 1200);
        ASSERT_EQ(data.typeRenderers[kTestRendererType].size(), 1200u);
        // The per-type list keeps the order of registration even though workers did the culling:
        // position 599 still holds renderer 599.
        EXPECT_EQ(data.typeRenderers[kTestRendererType][599]->renderer, renderers[599].get());
        EXPECT_EQ(s_CallbackCalls, 1200);
        EXPECT_EQ(log.Count("Recursive culling with the same camera is not possible."), 1u);
        EXPECT_TRUE(renderers[0]->IsVisibleInScene());
        EXPECT_FALSE(renderers[1205]->IsVisibleInScene());
        EXPECT_NE(data.shadowCullData, nullptr);
        EXPECT_FALSE(camera->IsCulling());
    }
    UnregisterRendererCullingCallback(kTestRendererType, &CullAgain);
    // Testing i before decrementing it lets the unsigned index reach 0 without wrapping round.
    for (size_t i = renderers.size(); i-- > 0;)
        registry.RemoveRenderer(renderers[i]->GetSceneHandle());
    // The node count is expected to be 0 once two visibility frames have passed after the
    // removals.
    registry.AdvanceVisibilityFrame();
    registry.AdvanceVisibilityFrame();
    EXPECT_EQ(registry.GetNodeCount(), 0u);
}

// A two-level LOD group of one unit whose levels end at 0.5 and 0.1 of the
// view height: under a 60 degree view the detailed renderer is culled in
// favour of the coarse one beyond about 1.7 units and both beyond 8.7; the
// quality level's LOD bias scales the group's share of the view and its
// maximum LOD level skips the detailed level (past the group's levels, it
// keeps the last).
TEST(CameraCulling, ATwoLevelLODGroupSwitchesWithDistanceAndLODBias)
{
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr) << "made at start-up";
    // New camera data is first computed a millisecond after the clock starts.
    while (GetTimeSinceStartup() < 0.01)
    {
    }
    LODGroupRecord group;
    group.lodCount = 2;
    group.screenRelativeHeights[0] = 0.5f;
    group.screenRelativeHeights[1] = 0.1f;
    RendererRegistry& registry = GetRendererRegistry();
    std::unique_ptr<BoxRenderer> levels[2];
    for (int i = 0; i < 2; ++i)
    {
        // Both boxes stay at z = 3, in plain view, for every case. Only the group's reference
        // point moves, so a renderer that disappears was dropped by its LOD level and not by the
        // frustum.
        levels[i] = std::make_unique<BoxRenderer>(AABB(Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f)), 0);
        levels[i]->SetSceneHandle(registry.AddRenderer(levels[i].get()));
    }
    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(640, 480);
    ScopedManager<QualitySettings> quality;
    quality->Reset();
    // The share of the view is bias x 0.866 / distance for a unit-sized group at 60 degrees. At
    // 1.5 it is 0.58, above 0.5: detailed. At 5 it is 0.17: coarse, but bias 4 lifts it to 0.69:
    // detailed again. At 20 it is 0.04, below 0.1: neither, and bias 3 gives 0.13: coarse.
    const struct
    {
        float distance;
        float bias;
        int32_t maximumLOD;
        bool detailed, coarse;
    } cases[] = {
        {1.5f, 1.0f, 0, true, false}, {5.0f, 1.0f, 0, false, true}, {5.0f, 4.0f, 0, true, false}, {20.0f, 1.0f, 0, false, false},
        {20.0f, 3.0f, 0, false, true}, {1.5f, 1.0f, 1, false, true}, {1.5f, 1.0f, 5, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " bias " << c.bias << " maximum LOD " << c.maximumLOD);
        group.worldReferencePoint = Vector3f(0, 0, c.distance);
        // Index 0 is kept for renderers without a group, so a real group must never receive it.
        const uint16_t index = manager->AddLODGroup(group);
        ASSERT_NE(index, 0);
        for (int i = 0; i < 2; ++i)
        {
            SceneNode& node = registry.GetNode(levels[i]->GetSceneHandle());
            node.lodGroupIndex = index;
            // Bit i ties the renderer to level i: mask 1 is the detailed level and mask 2 the
            // coarse one.
            node.lodMask = 1u << i;
        }
        // Editing the stored level changes nothing in the manager by itself; ApplyCurrentLevel
        // carries the bias and the maximum level over, which the next check confirms for the bias.
        QualitySetting& level = quality->GetLevels()[size_t(quality->GetCurrentIndex())];
        level.lodBias = c.bias;
        level.maximumLODLevel = c.maximumLOD;
        quality->ApplyCurrentLevel();
        EXPECT_EQ(manager->GetLODBias(), c.bias);
        // The camera's data was made for another group and time: start afresh.
        manager->RemoveCamera(camera.Get());
        CameraCullingData data;
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        ASSERT_TRUE(data.valid);
        std::vector<BaseRenderer*> seen;
        for (int32_t p = 0; p < data.visible[kDynamicRenderers].count; ++p)
            seen.push_back(data.GetVisibleRenderer(kDynamicRenderers, p));
        // Comparing with exactly 1 also catches a renderer that is listed twice when it should be
        // seen once.
        EXPECT_EQ(c.detailed, std::count(seen.begin(), seen.end(), levels[0].get()) == 1);
        EXPECT_EQ(c.coarse, std::count(seen.begin(), seen.end(), levels[1].get()) == 1);
        // The fades are indexed by group record, so there has to be one for each record the
        // manager holds.
        ASSERT_EQ(data.lodFades.size(), manager->GetLODGroupRecordCount());
        manager->RemoveLODGroup(index);
    }
    // A group the manager never had is an empty slot: its renderers are culled.
    registry.GetNode(levels[0]->GetSceneHandle()).lodGroupIndex = 60000;
    // With group index 0 the LOD test does not apply, so this renderer stays visible although its
    // mask still names level 1.
    registry.GetNode(levels[1]->GetSceneHandle()).lodGroupIndex = 0;
    {
        CameraCullingData data;
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        ASSERT_EQ(data.visible[kDynamicRenderers].count, 1);
        EXPECT_EQ(data.GetVisibleRenderer(kDynamicRenderers, 0), levels[1].get());
    }
    manager->RemoveCamera(camera.Get());
    // The LOD bias and maximum level reached the manager through the quality settings, so the
    // defaults must be applied as well as reset, or later tests would cull with the last case's
    // values.
    quality->Reset();
    quality->ApplyCurrentLevel();
    for (int i = 1; i >= 0; --i)
        registry.RemoveRenderer(levels[i]->GetSceneHandle());
}

// A camera's LOD data is made by its culling and goes when it is destroyed.
TEST(CameraCulling, ADestroyedCamerasLODDataGoesWithIt)
{
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr);
    const Camera* culled = nullptr;
    {
        // The inner scope ends the camera's life between the two lookups, so the second one asks
        // for data under the address of a camera that is gone.
        ScopedManager<Camera> camera;
        camera->SetTargetSizeOverride(64, 64);
        CameraCullingData data;
        camera->Cull(data, kCullFlagForceEvenIfDisabled);
        culled = camera.Get();
        EXPECT_NE(manager->FindCameraData(culled), nullptr);
    }
    EXPECT_EQ(manager->FindCameraData(culled), nullptr);
}

// Culling falls back on the camera's replacement shader and tag when its
// caller names none; a copied camera brings them along, and a caller's own
// replacement wins.
TEST(CameraCulling, ACopiedCamerasReplacementShaderReachesItsCulling)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    Shader* other = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    ScopedManager<Camera> source;
    ScopedManager<Camera> copy;
    source->SetReplacementShader(shader, "RenderType");
    // Only the source was given a replacement; whatever the culling of the copy finds must have
    // come through CopyFrom.
    copy->CopyFrom(*source.Get());
    EXPECT_EQ(copy->GetReplacementShader(), shader);
    EXPECT_EQ(copy->GetReplacementTag(), "RenderType");

    CameraCullingData data;
    copy->Cull(data, kCullFlagForceEvenIfDisabled);
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(data.replacementShader, shader);
    EXPECT_EQ(data.replacementTag, Lumicode::GetShaderTagID("RenderType"));

    CameraCullingData named;
    // A caller that names a shader keeps its tag too: -1 here means no tag and is not filled in
    // from the camera's RenderType.
    named.replacementShader = other;
    named.replacementTag = -1;
    copy->Cull(named, kCullFlagForceEvenIfDisabled);
    EXPECT_EQ(named.replacementShader, other);
    EXPECT_EQ(named.replacementTag, -1);

    // An empty tag name chooses no tag; a shader gone leaves no replacement.
    copy->SetReplacementShader(shader, "");
    CameraCullingData untagged;
    copy->Cull(untagged, kCullFlagForceEvenIfDisabled);
    EXPECT_EQ(untagged.replacementShader, shader);
    EXPECT_EQ(untagged.replacementTag, -1);
    // The copy still refers to this shader when it is destroyed. Its next cull must come back with
    // a null shader, not a stale pointer.
    DestroyObjectChecked(shader);
    CameraCullingData gone;
    copy->Cull(gone, kCullFlagForceEvenIfDisabled);
    EXPECT_EQ(gone.replacementShader, nullptr);
    EXPECT_EQ(gone.replacementTag, -1);
    DestroyObjectChecked(other);
}
