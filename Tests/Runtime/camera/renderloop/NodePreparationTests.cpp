// Node preparation: the job split, the order nodes land in, the main-thread
// path of types without node functions, and the scene snapshot's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"

namespace
{
const uint32_t kJobType = 5;
const uint32_t kPlainType = 9;

class TestRenderer : public BaseRenderer
{
public:
    TestRenderer(uint32_t type, int index, InstanceID material = kInstanceIDNone) : BaseRenderer(type), index(index), material(material) {}
    uint32_t GetLayer() const override { return uint32_t(index); }
    int32_t GetMaterialCount() const override { return material != kInstanceIDNone ? 1 : 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(material); }
    void UpdateTransformInfo() override {}
    void Place(const Vector3f& centre) { m_RendererData.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)); }
    void SetProbeUsage(uint32_t usage, bool external)
    {
        SetFlagBits(kRendererLightProbeUsageShift, 3, usage);
        SetFlagBits(13, 1, external ? 1 : 0);
    }
    int index;
    InstanceID material;
};

// Material records for instance IDs 1 to 20, counting how often they are
// looked up.
class NodeCountedRecord : public ThreadSharedObject
{
};

struct TestMaterials
{
    static TestMaterials* s_Current;
    NodeCountedRecord* records[21] = {};
    std::atomic<int> lookups{0};
    RenderNodeMaterialServices saved = GetRenderNodeMaterialServices();

    TestMaterials()
    {
        for (NodeCountedRecord*& record : records)
            record = NORVA_NEW(NodeCountedRecord, kMemMaterial)();
        s_Current = this;
        RenderNodeMaterialServices services;
        services.acquire = [](InstanceID id, bool, RenderNodeMaterial& out) {
            s_Current->lookups.fetch_add(1);
            if (id < 1 || id > 20)
                return false;
            s_Current->records[id]->Retain();
            out = RenderNodeMaterial{s_Current->records[id], -1};
            return true;
        };
        SetRenderNodeMaterialServices(&services);
    }
    ~TestMaterials()
    {
        SetRenderNodeMaterialServices(&saved);
        s_Current = nullptr;
        for (NodeCountedRecord* record : records)
            record->Release(kMemMaterial);
    }
};
TestMaterials* TestMaterials::s_Current = nullptr;

void JobNodes(NodePrepareContext& context)
{
    while (context.position < context.end)
    {
        BaseRenderer& renderer = *context.visible[context.position].renderer;
        if (renderer.GetRendererType() != kJobType)
            return;
        // Odd renderers need the main thread.
        if (renderer.GetLayer() % 2 == 1)
        {
            DeferToMainThread(context);
            continue;
        }
        RenderNode* written = nullptr;
        const JobNodeResult result = AddRenderNodeFromJob(renderer, context, written);
        if (result == JobNodeResult::kQueueFull)
            return;
        // A deferred renderer has been stepped past already.
        if (result == JobNodeResult::kAdded)
            ++context.position;
    }
}

void MainNodes(NodePrepareContext& context)
{
    for (; context.position < context.end; ++context.position)
    {
        const int32_t index = context.queue->AddNode();
        FillRenderNodeBase(*context.visible[context.position].renderer, context.queue->GetNode(size_t(index)), GetContextLODFade(context));
    }
}

struct PreparationFixture : public ::testing::Test
{
    void SetUp() override
    {
        if (GetJobSystem() == nullptr)
        {
            CreateJobSystem();
            ownsJobs = true;
        }
        RegisterRendererTypeCallbacks(kJobType, MainNodes, JobNodes);
    }
    void TearDown() override
    {
        RegisterRendererTypeCallbacks(kJobType, nullptr, nullptr);
        if (ownsJobs)
            DestroyJobSystem();
    }

    // count renderers in sceneNodes, visible through lists of the given sizes.
    // materials: renderer i draws with material 1 + i % materials (none for 0).
    RenderNodeSources Make(std::vector<size_t> listSizes, uint32_t type = kJobType, int materials = 0)
    {
        RenderNodeSources sources;
        size_t total = 0;
        for (size_t size : listSizes)
            total += size;
        for (size_t i = 0; i < total; ++i)
        {
            renderers.push_back(std::make_unique<TestRenderer>(type, int(i), materials > 0 ? InstanceID(1 + int(i) % materials) : kInstanceIDNone));
            SceneNode node;
            node.renderer = renderers.back().get();
            sceneNodes.push_back(node);
            // Visible in reverse scene order, so the lists' order is what counts.
            indices.push_back(int32_t(total - 1 - i));
        }
        size_t start = 0;
        for (size_t i = 0; i < listSizes.size(); ++i)
        {
            sources.lists[i].nodes = sceneNodes.data();
            sources.lists[i].indices = indices.data() + start;
            sources.lists[i].count = listSizes[i];
            start += listSizes[i];
        }
        return sources;
    }

    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> sceneNodes;
    std::vector<int32_t> indices;
    bool ownsJobs = false;
};
} // namespace

TEST_F(PreparationFixture, JobsTakeAtLeast128Renderers)
{
    struct Case
    {
        std::vector<size_t> lists;
        int jobs;
        int largest;
    };
    const bool workers = GetJobWorkerCount() > 0;
    const Case cases[] = {
        {{127}, 1, 127},
        {{256}, workers ? 2 : 1, workers ? 128 : 256},
        {{100, 0, 156}, workers ? 2 : 1, workers ? 128 : 256},
    };
    for (const Case& c : cases)
    {
        renderers.clear();
        sceneNodes.clear();
        indices.clear();
        RenderNodeQueue queue(kMemTempJobAlloc);
        RenderNodePreparationStats stats;
        ASSERT_TRUE(PrepareRenderNodeQueue(Make(c.lists), 0, queue, &stats));
        EXPECT_EQ(c.jobs, stats.jobCount);
        EXPECT_EQ(c.largest, stats.largestJob);
        // Even renderers from the jobs first, in visible order, then the odd
        // ones from the main thread.
        const size_t total = renderers.size();
        ASSERT_EQ(total, queue.GetNodeCount());
        EXPECT_EQ(int32_t(total), queue.GetRendererNodeCount());
        EXPECT_EQ(0, queue.GetExtraNodeCount());
        std::vector<uint32_t> expected;
        for (int pass = 0; pass < 2; ++pass)
            for (int32_t index : indices)
                if (uint32_t(index) % 2 == uint32_t(pass))
                    expected.push_back(uint32_t(index));
        for (size_t i = 0; i < total; ++i)
            ASSERT_EQ(expected[i], queue.GetNode(i).layer) << "node " << i;
        EXPECT_EQ(total / 2, stats.mainThreadItems);
    }
}

// A job looks each material up once and adds its nodes' references to the
// record together: the counts end as per-node acquiring would leave them,
// with one material or with more than a job remembers at once (the jobs
// see ten: the even renderers' materials).
TEST_F(PreparationFixture, JobsLookEachMaterialUpOnceAndCountEveryNodesReference)
{
    for (int materials : {1, 20})
    {
        SCOPED_TRACE(materials);
        renderers.clear();
        sceneNodes.clear();
        indices.clear();
        TestMaterials records;
        {
            RenderNodeQueue queue(kMemTempJobAlloc);
            RenderNodePreparationStats stats;
            ASSERT_TRUE(PrepareRenderNodeQueue(Make({600}, kJobType, materials), 0, queue, &stats));
            ASSERT_EQ(600u, queue.GetNodeCount());
            std::vector<int> expected(21, 1);
            for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            {
                // The main thread's nodes (odd renderers) here take no materials.
                const RenderNode& node = queue.GetNode(i);
                if (node.layer % 2 == 1)
                    continue;
                ASSERT_EQ(1, node.materialCount);
                const InstanceID id = static_cast<const TestRenderer*>(node.renderer)->material;
                ASSERT_EQ(records.records[id], node.materials[0].sharedMaterialData) << "node " << i;
                ++expected[size_t(id)];
            }
            for (int id = 1; id <= materials; ++id)
                EXPECT_EQ(expected[size_t(id)], records.records[id]->GetRefCount()) << "material " << id;
            // Each job looks its one material up once.
            if (materials == 1)
                EXPECT_EQ(stats.jobCount, records.lookups.load());
        }
        for (int id = 1; id <= 20; ++id)
            EXPECT_EQ(1, records.records[id]->GetRefCount()) << "material " << id;
    }
}

// A job starts each node in its queue slot: a renderer whose material is not
// ready gives its slot back to the next renderer, and the main thread adds
// its node instead, so every renderer ends up with exactly one node.
TEST_F(PreparationFixture, ARendererDeferredForItsMaterialLeavesNoNodeOfItsJobBehind)
{
    TestMaterials records;
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        // Materials 21 to 25 have no records: those renderers' nodes are deferred.
        ASSERT_TRUE(PrepareRenderNodeQueue(Make({600}, kJobType, 25), 0, queue, nullptr));
        ASSERT_EQ(600u, queue.GetNodeCount());
        std::vector<int> seen(600, 0);
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            ASSERT_LT(node.layer, 600u);
            ++seen[node.layer];
            const InstanceID id = static_cast<const TestRenderer*>(node.renderer)->material;
            if (node.layer % 2 == 0 && id <= 20)
            {
                ASSERT_EQ(1, node.materialCount) << "node " << i;
                EXPECT_EQ(records.records[id], node.materials[0].sharedMaterialData) << "node " << i;
            }
        }
        for (int layer = 0; layer < 600; ++layer)
            EXPECT_EQ(1, seen[size_t(layer)]) << "renderer " << layer;
    }
    for (int id = 1; id <= 20; ++id)
        EXPECT_EQ(1, records.records[id]->GetRefCount()) << "material " << id;
}

TEST_F(PreparationFixture, TypesWithoutNodeFunctionsFillTheirOwnNodesOnTheMainThread)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNodePreparationStats stats;
    ASSERT_TRUE(PrepareRenderNodeQueue(Make({3}, kPlainType), 0, queue, &stats));
    EXPECT_EQ(3u, stats.mainThreadItems);
    ASSERT_EQ(3u, queue.GetNodeCount());
    EXPECT_EQ(2u, queue.GetNode(0).layer);
    EXPECT_EQ(renderers[2].get(), queue.GetNode(0).renderer);
}

// Renderers of one LOD group get its fade whichever path fills their nodes:
// the job path, or the main thread (a renderer a job hands over, a type
// without node functions); renderers of no group fade 0. Nodes whose
// renderer was removed since culling are left out.
TEST_F(PreparationFixture, NodesTakeTheirLODGroupsFadeOnEveryPath)
{
    const float fades[3] = {0.0f, 0.25f, 0.75f};
    for (uint32_t type : {kJobType, kPlainType})
    {
        SCOPED_TRACE(type);
        renderers.clear();
        sceneNodes.clear();
        indices.clear();
        RenderNodeSources sources = Make({6}, type);
        for (size_t i = 0; i < sceneNodes.size(); ++i)
        {
            sceneNodes[i].lodGroupIndex = uint16_t(i < 4 ? 1 + i % 2 : 0);
            sceneNodes[i].lodMask = 1;
        }
        // Removed while the camera rendered: no renderer, flagged.
        sceneNodes[5].renderer = nullptr;
        sceneNodes[5].flags = kSceneNodeRemovalPending;
        sources.lodFades = fades;
        sources.lodFadeCount = 3;
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(PrepareRenderNodeQueue(sources, 0, queue));
        ASSERT_EQ(queue.GetNodeCount(), 5u);
        for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            const int index = static_cast<const TestRenderer*>(node.renderer)->index;
            EXPECT_EQ(node.lodFade, index < 4 ? fades[1 + index % 2] : 0.0f) << "renderer " << index;
        }
    }
}

TEST_F(PreparationFixture, NoVisibleRendererLeavesTheQueueEmpty)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    EXPECT_FALSE(PrepareRenderNodeQueue(Make({0, 0}), 0, queue));
    EXPECT_EQ(0u, queue.GetNodeCount());
    RenderNodeSources missing;
    missing.lists[0].count = 10;
    EXPECT_FALSE(PrepareRenderNodeQueue(missing, 0, queue));
}

TEST_F(PreparationFixture, SnapshotIsMadeOnceAndOutlivesTheCullingResultsWhileAContextHoldsIt)
{
    const RenderNodeSources sources = Make({4});
    SharedRendererScene* slot = nullptr;
    SharedRendererScene* scene = GetOrCreateSharedRendererScene(slot, sources);
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(scene, GetOrCreateSharedRendererScene(slot, sources));
    EXPECT_EQ(1, scene->GetRefCount());
    EXPECT_EQ(4u, scene->renderNodeQueue.GetNodeCount());

    CameraRenderLoop holder;
    RenderLoopContext* context = RenderLoopContext::Create(RenderLoopCameraState(), scene, holder);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(context, holder.context);
    EXPECT_EQ(&scene->renderNodeQueue, context->nodeQueue);
    EXPECT_EQ(2, scene->GetRefCount());
    ReleaseSharedRendererScene(slot);
    EXPECT_EQ(nullptr, slot);
    // Still readable through the context until it ends.
    EXPECT_EQ(4u, context->nodeQueue->GetNodeCount());
    holder.EndFrame();
    EXPECT_EQ(nullptr, holder.context);
}

TEST_F(PreparationFixture, SnapshotHoldsItsOwnReferenceOnEveryLightOfTheView)
{
    const RenderNodeSources sources = Make({2});
    SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
    {
        ActiveLightList view;
        ActiveLight entry;
        light->Retain();
        entry.light = light;
        entry.type = kLightPoint;
        view.lights.push_back(entry);
        view.hasMainLight = true;
        view.pointOnScreen = 1;
        SharedRendererScene* slot = nullptr;
        SharedRendererScene* scene = GetOrCreateSharedRendererScene(slot, sources, &view);
        ASSERT_NE(nullptr, scene);
        ASSERT_EQ(1u, scene->activeLights.lights.size());
        EXPECT_EQ(light, scene->activeLights.lights[0].light);
        EXPECT_EQ(kLightPoint, scene->activeLights.lights[0].type);
        EXPECT_TRUE(scene->activeLights.hasMainLight);
        EXPECT_EQ(1u, scene->activeLights.pointOnScreen);
        EXPECT_EQ(3, light->GetRefCount());
        // The view's list goes first: the snapshot keeps the light alive.
        view.Clear();
        EXPECT_EQ(2, light->GetRefCount());
        EXPECT_TRUE(scene->probeProxyVolumes.empty());
        ReleaseSharedRendererScene(slot);
    }
    EXPECT_EQ(1, light->GetRefCount());
    light->Release(kMemRenderer);
}

namespace
{
const uint32_t kProbeType = 6;

// Two cells sharing the face x = 0: probe 0 at x = -6 and probe 1 at x = 6
// with probes 2-4 on the shared face. Matrices as a bake writes them: the
// inverse of the edge vectors to the fourth vertex.
LightProbes MakeTwoCellProbes()
{
    LightProbes probes;
    const Vector3f positions[] = {{-6, 0, 4}, {6, 0, 4}, {0, -5, 0}, {0, 5, 0}, {0, 0, 10}};
    for (const Vector3f& p : positions)
        probes.positions.push_back(p);
    probes.baked.resize_initialized(5);
    probes.hullRays.resize_initialized(5);
    const float left[12] = {-1.0f / 6.0f, 0.05f, 0.05f, 0, -0.1f, 0.1f, 0, -0.05f, -0.05f, 0, 0, 0};
    const float right[12] = {1.0f / 6.0f, -0.05f, -0.05f, 0, -0.1f, 0.1f, 0, -0.05f, -0.05f, 0, 0, 0};
    for (int cell = 0; cell < 2; ++cell)
    {
        LightProbeTetrahedron t;
        t.indices[0] = cell;
        t.indices[1] = 2;
        t.indices[2] = 3;
        t.indices[3] = 4;
        t.neighbors[0] = 1 - cell;
        std::copy(cell == 0 ? left : right, (cell == 0 ? left : right) + 12, t.matrix);
        probes.tetrahedra.push_back(t);
    }
    return probes;
}

void ProbeMainNodes(NodePrepareContext& context)
{
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer& renderer = *context.visible[context.position].renderer;
        const int32_t index = context.queue->AddNode();
        FillRenderNodeBase(renderer, context.queue->GetNode(size_t(index)), GetContextLODFade(context));
        FillRenderNodeLighting(renderer, context.queue->GetNode(size_t(index)), context.lightProbes);
    }
}

void ProbeJobNodes(NodePrepareContext& context)
{
    while (context.position < context.end)
    {
        RenderNode* written = nullptr;
        const JobNodeResult result = AddRenderNodeFromJob(*context.visible[context.position].renderer, context, written);
        if (result == JobNodeResult::kQueueFull)
            return;
        if (result == JobNodeResult::kAdded)
            ++context.position;
    }
}
} // namespace

// Every node that blends probes gets the cell around its bounds' centre and
// its weights, on the jobs' path and the main thread's alike, and its
// renderer keeps the cell as the next search's start.
TEST_F(PreparationFixture, NodesBlendTheLightProbesOfTheCellAroundThem)
{
    LightProbes probes = MakeTwoCellProbes();
    SetSceneLightProbes(&probes);
    RegisterRendererTypeCallbacks(kProbeType, ProbeMainNodes, ProbeJobNodes);
    RenderNodeSources sources = Make({256}, kProbeType);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        renderers[i]->Place(Vector3f(i % 2 == 0 ? -3.0f : 3.0f, 0, 4));
        renderers[i]->SetProbeUsage(1, false);
    }
    RenderNodeQueue queue(kMemTempJobAlloc);
    ASSERT_TRUE(PrepareRenderNodeQueue(sources, kRenderContextComputeLighting, queue));
    ASSERT_EQ(renderers.size(), queue.GetNodeCount());
    for (size_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const int32_t cell = node.layer % 2 == 0 ? 0 : 1;
        ASSERT_EQ(cell, node.lightProbeTetrahedron) << "node " << i;
        // Halfway from the outer probe to the shared face's centre line.
        EXPECT_NEAR(0.5f, node.lightProbeWeights.x, 1e-4f);
        EXPECT_NEAR(1.0f, node.lightProbeWeights.x + node.lightProbeWeights.y + node.lightProbeWeights.z + node.lightProbeWeights.w, 1e-4f);
        EXPECT_EQ(cell, node.renderer->GetLightProbeHint());
    }
    RegisterRendererTypeCallbacks(kProbeType, nullptr, nullptr);
    SetSceneLightProbes(nullptr);
}

// The search starts at the renderer's hint and moves it with the renderer;
// outside data keep the stored index without weights; usage off takes none;
// and the draw key tells nodes of other weights apart.
TEST(NodeLightProbes, TheHintFollowsTheRendererAndTheKeyTheWeights)
{
    const LightProbes probes = MakeTwoCellProbes();
    TestRenderer renderer(kProbeType, 0);
    renderer.SetProbeUsage(1, false);
    renderer.Place(Vector3f(-3, 0, 4));
    RenderNode left;
    FillRenderNodeBase(renderer, left, 0.0f);
    FillRenderNodeLighting(renderer, left, &probes);
    EXPECT_EQ(0, left.lightProbeTetrahedron);
    EXPECT_EQ(0, renderer.GetLightProbeHint());

    renderer.Place(Vector3f(3, 1, 4));
    RenderNode right;
    FillRenderNodeBase(renderer, right, 0.0f);
    FillRenderNodeLighting(renderer, right, &probes);
    EXPECT_EQ(1, right.lightProbeTetrahedron);
    EXPECT_EQ(1, renderer.GetLightProbeHint());
    EXPECT_NEAR(0.5f, right.lightProbeWeights.x, 1e-4f);
    EXPECT_TRUE(NodeDrawKey::Of(left) != NodeDrawKey::Of(right));
    RenderNode again;
    FillRenderNodeBase(renderer, again, 0.0f);
    FillRenderNodeLighting(renderer, again, &probes);
    EXPECT_TRUE(NodeDrawKey::Of(again) == NodeDrawKey::Of(right));

    // A proxy-volume usage finds no volume and blends plain probes.
    renderer.SetProbeUsage(2, false);
    RenderNode proxy;
    FillRenderNodeBase(renderer, proxy, 0.0f);
    FillRenderNodeLighting(renderer, proxy, &probes);
    EXPECT_EQ(1u, (proxy.data.rendererFlags >> kRendererLightProbeUsageShift) & 3);
    EXPECT_EQ(1, proxy.lightProbeTetrahedron);

    renderer.SetProbeUsage(1, true);
    renderer.Place(Vector3f(-3, 0, 4));
    RenderNode outside;
    FillRenderNodeBase(renderer, outside, 0.0f);
    FillRenderNodeLighting(renderer, outside, &probes);
    EXPECT_EQ(1, outside.lightProbeTetrahedron);
    EXPECT_EQ(0.0f, outside.lightProbeWeights.x);
    EXPECT_EQ(1, renderer.GetLightProbeHint());

    renderer.SetProbeUsage(0, false);
    RenderNode off;
    FillRenderNodeBase(renderer, off, 0.0f);
    FillRenderNodeLighting(renderer, off, &probes);
    EXPECT_EQ(-1, off.lightProbeTetrahedron);
    RenderNode none;
    renderer.SetProbeUsage(1, false);
    FillRenderNodeBase(renderer, none, 0.0f);
    FillRenderNodeLighting(renderer, none, nullptr);
    EXPECT_EQ(-1, none.lightProbeTetrahedron);
    EXPECT_TRUE(NodeDrawKey::Of(off) != NodeDrawKey::Of(left));
}
