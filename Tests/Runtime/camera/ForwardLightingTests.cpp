// Per-object forward lights, their lists built in jobs, and light-probe
// interpolation over the tetrahedral mesh.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/ForwardLightLists.h"
#include "Runtime/camera/lighting/ForwardLights.h"
#include "Runtime/camera/lighting/LightProbeProxyVolumes.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/RenderNode.h"

namespace
{
// Lights of an active list, each entry holding its own reference as
// culling gives it; the list's end drops them.
struct Lights
{
    // Each entry's light pointer is counted, so an entry must be given its own Retain when it is
    // filled in, as Add does.
    ActiveLightList list;
    std::vector<SharedLightData*> owned;

    ~Lights()
    {
        // The list goes first, which takes each light from two references to one. The loop then
        // drops the last one, held through owned.
        list.Clear();
        for (SharedLightData* light : owned)
            light->Release(kMemRenderer);
    }

    // The fields that exist on both the shared light and the list entry are set to the same values
    // here. Tests that later change only one side therefore show which side the code under test
    // reads.
    ActiveLight& Add(int32_t type, const Vector3f& position, float range, float importance, int32_t renderMode = kLightRenderAuto)
    {
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        owned.push_back(light);
        light->type = type;
        light->range = range;
        light->renderMode = renderMode;
        light->localToWorld.SetTranslate(position);
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        light->Precalc();
        // The new light starts with one reference, kept by owned; this second one belongs to the
        // list entry. The snapshot test relies on the resulting count of 2.
        light->Retain();
        ActiveLight& entry = *AddActiveLight(list);
        entry.light = light;
        entry.type = type;
        entry.renderMode = renderMode;
        entry.cullingMask = 0xFFFFFFFFu;
        entry.position = position;
        entry.reach = range;
        entry.importance = importance;
        entry.drawnAsPixelLight = true;
        // A directional light has no place, so it gets a box large enough to touch any renderer. A
        // box made from its range would cut it off like a point light.
        entry.bounds = type == kLightDirectional ? AABB(Vector3f(0, 0, 0), Vector3f(1e30f, 1e30f, 1e30f)) : AABB(position, Vector3f(range, range, range));
        entry.boundingSphere = Vector4f(position.x, position.y, position.z, range);
        return entry;
    }
};

// The entry at position i refers to light i of the active list. Callers write the values in
// descending order, because a light list runs from most to least important.
std::vector<ForwardLightEntry> ListOf(const std::vector<float>& importances)
{
    std::vector<ForwardLightEntry> out;
    for (size_t i = 0; i < importances.size(); ++i)
        out.push_back(ForwardLightEntry{uint32_t(i), importances[i]});
    return out;
}

// The pixel lights lie first in the block's array with the vertex lights right behind them, so one
// range of both counts covers them. The main light is kept apart and does not show up here.
std::vector<const ActiveLight*> PointersOf(const ForwardLightsBlock& block)
{
    return std::vector<const ActiveLight*>(block.GetLights(), block.GetLights() + block.pixelLightCount + block.vertexLightCount);
}

bool IsZero(const SphericalHarmonicsL2& sh)
{
    // The comparison is exact, which suits coefficients that were cleared and never added to. Even
    // a tiny contribution from a light makes this false.
    for (float v : sh.sh)
        if (v != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(ForwardLights, ThePixelLimitBlendsTheLastPixelLightIntoTheVertexLights)
{
    Lights lights;
    const std::vector<float> importances = {10, 8, 6, 4, 2};
    for (size_t i = 0; i < importances.size(); ++i)
        lights.Add(kLightPoint, Vector3f(float(i), 0, 0), 5.0f, importances[i]);
    const std::vector<ForwardLightEntry> list = ListOf(importances);
    ForwardLightsSettings settings;
    // With room for two of the five lights, 10 and 8 are drawn per pixel. Light 1 is listed again
    // among the vertex lights so that it can fade between the two paths, which gives 1 + 3 = 4
    // vertex lights.
    settings.pixelLightLimit = 2;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Blocks are appended to one byte buffer and named by offset, since growth can move the
    // storage. Look a block up again after each build instead of keeping a reference from before
    // it.
    const size_t offset = BuildForwardLightsBlock(buffer, list.data(), uint32_t(list.size()), lights.list, ForwardLightsObject(), 0, settings);
    const ForwardLightsBlock& block = GetForwardLightsBlock(buffer, offset);
    const ActiveLight* l = lights.list.lights.data();
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.pixelLightCount, 2);
    EXPECT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(PointersOf(block), (std::vector<const ActiveLight*>{&l[0], &l[1], &l[1], &l[2], &l[3], &l[4]}));
    // The blend is (last - next) / (previous - next + 0.001), here (8 - 6) / (10 - 6 + 0.001) =
    // 0.49988. The small constant keeps equal importances from dividing by zero.
    EXPECT_NEAR(block.lastPixelLightBlend, 0.49988f, 1e-5f);
    // All remaining lights fit into the four vertex slots, so the last of them has no follower to
    // fade towards.
    EXPECT_EQ(block.lastVertexLightBlend, 1.0f);

    // Importances 1000 apart around the boundary leave the blend at 1 and
    // the pixel light alone.
    const std::vector<ForwardLightEntry> apart = ListOf({2000, 8, 6, 4, 2});
    const size_t second = BuildForwardLightsBlock(buffer, apart.data(), uint32_t(apart.size()), lights.list, ForwardLightsObject(), 0, settings);
    const ForwardLightsBlock& unblended = GetForwardLightsBlock(buffer, second);
    EXPECT_EQ(unblended.lastPixelLightBlend, 1.0f);
    EXPECT_EQ(unblended.vertexLightCount, 3);
    // The first block is still readable after the buffer grew.
    EXPECT_EQ(GetForwardLightsBlock(buffer, offset).pixelLightCount, 2);
    // The two blocks differ in their blend and in their number of vertex lights, so they must not
    // compare equal.
    EXPECT_FALSE(ForwardLightsBlocksEqual(GetForwardLightsBlock(buffer, offset), unblended));
    EXPECT_TRUE(ForwardLightsBlocksEqual(unblended, unblended));
}

TEST(ForwardLights, LightsPastFourVertexLightsGoIntoTheHarmonics)
{
    Lights lights;
    const std::vector<float> importances = {70, 60, 50, 40, 30, 20, 10};
    for (size_t i = 0; i < importances.size(); ++i)
        lights.Add(kLightPoint, Vector3f(0, float(i), 1), 5.0f, importances[i]);
    const std::vector<ForwardLightEntry> list = ListOf(importances);
    ForwardLightsSettings settings;
    settings.pixelLightLimit = 1;
    // With no ambient term, anything nonzero in the block's harmonics must come from lights. That
    // is what gives the IsZero checks below their meaning.
    settings.probes.ambient.Clear();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ForwardLightsBlock& block =
        GetForwardLightsBlock(buffer, BuildForwardLightsBlock(buffer, list.data(), uint32_t(list.size()), lights.list, ForwardLightsObject(), 0, settings));
    EXPECT_EQ(block.pixelLightCount, 1);
    // Light 0 is the pixel light and lights 1 to 4 fill the vertex slots, so lights 5 and 6 are
    // left for the harmonics.
    EXPECT_EQ(block.vertexLightCount, 4);
    EXPECT_FALSE(IsZero(block.sh));
    // The last vertex light (list index 4) fades towards the next: (30 - 20) / (40 - 20 + 0.001).
    EXPECT_NEAR(block.lastVertexLightBlend, 10.0f / 20.001f, 1e-5f);

    // Main light only: the starting coefficients and nothing else.
    settings.flags = kForwardLightsOnlyDirectional;
    const ForwardLightsBlock& only =
        GetForwardLightsBlock(buffer, BuildForwardLightsBlock(buffer, list.data(), uint32_t(list.size()), lights.list, ForwardLightsObject(), 0, settings));
    // The list holds point lights and no main light, so under this flag each of them is skipped.
    // They are not moved into the harmonics either.
    EXPECT_EQ(only.pixelLightCount + only.vertexLightCount, 0);
    EXPECT_TRUE(IsZero(only.sh));

    // The vertex-lit path: up to eight lights, all per vertex.
    settings.flags = kForwardLightsVertexLit;
    const ForwardLightsBlock& vertexLit =
        GetForwardLightsBlock(buffer, BuildForwardLightsBlock(buffer, list.data(), uint32_t(list.size()), lights.list, ForwardLightsObject(), 1, settings));
    EXPECT_EQ(vertexLit.pixelLightCount, 0);
    // Seven lights stay below the limit of eight, so none is left over. The pixel light limit of 1
    // is still set but plays no part on this path.
    EXPECT_EQ(vertexLit.vertexLightCount, 7);
    EXPECT_EQ(vertexLit.mainLight, nullptr);
}

TEST(ForwardLights, AMainLightWithACookieIsAPixelLightInstead)
{
    Lights lights;
    ActiveLight& sun = lights.Add(kLightDirectional, Vector3f(0, 0, 0), 10, 5);
    // The list itself states that it has a main light and how many directional lights it holds.
    // Adding a directional light through Lights::Add does not set these, so the test does.
    lights.list.hasMainLight = true;
    lights.list.directionalCount = 1;
    const std::vector<ForwardLightEntry> list = ListOf({5});
    ForwardLightsSettings settings;
    settings.pixelLightLimit = 4;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    size_t at = BuildForwardLightsBlock(buffer, list.data(), 1, lights.list, ForwardLightsObject(), 0, settings);
    // The block points at the list's own entry and not at a copy, so the active list has to stay
    // alive and in place for as long as the block is read.
    EXPECT_EQ(GetForwardLightsBlock(buffer, at).mainLight, &sun);
    EXPECT_EQ(GetForwardLightsBlock(buffer, at).pixelLightCount, 0);

    // Changing the entry has no effect on blocks already built. Each of the three cases needs its
    // own build, and at is replaced each time.
    sun.hasCookie = true;
    at = BuildForwardLightsBlock(buffer, list.data(), 1, lights.list, ForwardLightsObject(), 0, settings);
    EXPECT_EQ(GetForwardLightsBlock(buffer, at).mainLight, nullptr);
    EXPECT_EQ(GetForwardLightsBlock(buffer, at).pixelLightCount, 1);
    // Not important: into the harmonics.
    sun.renderMode = kLightRenderNotImportant;
    at = BuildForwardLightsBlock(buffer, list.data(), 1, lights.list, ForwardLightsObject(), 0, settings);
    EXPECT_EQ(GetForwardLightsBlock(buffer, at).pixelLightCount, 0);
    EXPECT_EQ(GetForwardLightsBlock(buffer, at).vertexLightCount, 0);
}

TEST(ForwardLightLists, ImportanceFollowsFalloffShadowsAndRenderModeBias)
{
    Lights lights;
    ActiveLight& sun = lights.Add(kLightDirectional, Vector3f(0, 0, 0), 10, 2);
    ActiveLight& point = lights.Add(kLightPoint, Vector3f(0, 0, 0), 10, 2);
    // Distance does not matter for a directional light, so its importance of 2 comes back
    // unchanged.
    EXPECT_FLOAT_EQ(ComputeForwardLightImportance(sun, Vector3f(5, 0, 0)), 2.0f);
    // The shadow type is read from the shared light, not from the list entry, and raises the
    // importance from 2 to 32.
    sun.light->shadowType = 1;
    EXPECT_FLOAT_EQ(ComputeForwardLightImportance(sun, Vector3f(5, 0, 0)), 32.0f);
    // 1 / (1 + 25 * 25 / 100) at half the range.
    EXPECT_FLOAT_EQ(ComputeForwardLightImportance(point, Vector3f(5, 0, 0)), 2.0f / 7.25f);
    // The render mode is read from the list entry; the shared light still says automatic. The bias
    // of 1000 puts important lights ahead of automatic ones and those ahead of unimportant ones,
    // while the small remainder, about 0.28 here, keeps the order within each group.
    point.renderMode = kLightRenderImportant;
    EXPECT_FLOAT_EQ(ComputeForwardLightImportance(point, Vector3f(5, 0, 0)), 1000.0f + 2.0f / 7.25f);
    point.renderMode = kLightRenderNotImportant;
    EXPECT_FLOAT_EQ(ComputeForwardLightImportance(point, Vector3f(5, 0, 0)), -1000.0f + 2.0f / 7.25f);
}

namespace
{
struct ForwardWorkers
{
    std::unique_ptr<JobSystem> system;
    // A count of zero leaves system null, and Build takes a null system as the single-threaded
    // case.
    explicit ForwardWorkers(uint32_t count)
    {
        if (count > 0)
            system = std::make_unique<JobSystem>(count, 64 * 1024, 0, 0, "Light List Test", "Light List Worker");
    }
    ~ForwardWorkers()
    {
        // The destructor's body runs before its members are destroyed, so the workers have stopped
        // by the time the job system is deleted.
        if (system != nullptr)
            system->Stop(JobSystem::kQuitWhenIdle);
    }
};

// half is half the edge length, so 0.5 gives a unit box. The local box, the matrix and the world
// box are all written by hand and must agree; that is simple here because the matrix only
// translates.
void AddNode(RenderNodeQueue& queue, const Vector3f& centre, float half, uint32_t layer)
{
    const int32_t index = queue.AddNode();
    // A failed ASSERT leaves only this helper, not the test that called it; the node is then
    // simply missing from the queue.
    ASSERT_GE(index, 0);
    RenderNode& node = queue.GetNodes()[index];
    node.layer = layer;
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(half, half, half));
    node.worldMatrix.SetTranslate(centre);
    node.worldAABB = AABB(centre, Vector3f(half, half, half));
}

// A plain copy of the lists that outlives them. Equality compares the floats exactly and in order,
// so a job build passes only if it matches the single-threaded one in every offset, index and
// importance.
struct Built
{
    std::vector<uint32_t> offsets;
    std::vector<std::pair<uint32_t, float>> entries;
    bool operator==(const Built&) const = default;
};

Built Build(const RenderNodeQueue& queue, const ActiveLightList& list, JobSystem* system)
{
    ForwardLightLists lists(kMemTempJobAlloc);
    ForwardLightListSettings settings;
    settings.jobSystem = system;
    JobFence fence = ScheduleForwardLightLists(settings, queue, list, lists);
    // The lists may be read only after this wait. They are also local to this function, so no job
    // may still be writing to them when it returns.
    SyncJobFence(fence);
    Built out;
    out.offsets.assign(lists.lightOffsets.begin(), lists.lightOffsets.end());
    for (const ForwardLightEntry& e : lists.lightEntries)
        out.entries.emplace_back(e.index, e.importance);
    return out;
}
} // namespace

TEST(ForwardLightLists, ListsBuiltInJobsMatchTheSingleThreadedBuild)
{
    Lights lights;
    lights.Add(kLightDirectional, Vector3f(0, 0, 0), 10, 1.0f);
    lights.list.hasMainLight = true;
    lights.list.directionalCount = 1;
    // The fixed seed gives the same scene on each run, so a failure can be repeated.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    for (int i = 0; i < 12; ++i)
        lights.Add(kLightPoint, Vector3f(place(random), place(random), 0), 12.0f, 1.0f + float(i));
    // The list is ordered by kind: the sun at 0, on-screen point lights at 1 to 10, off-screen
    // ones at 11 and 12. The counts must add up to the list's size, 1 + 10 + 2 = 13, and agree
    // with the offScreen marks on the entries.
    lights.list.pointOnScreen = 10;
    lights.list.pointOffScreen = 2;
    lights.list.lights[11].offScreen = lights.list.lights[12].offScreen = true;
    // Layer 3 is out of the last point light's mask.
    lights.list.lights[12].cullingMask = ~(1u << 3);
    RenderNodeQueue queue(kMemTempAlloc);
    for (int i = 0; i < 3000; ++i)
        AddNode(queue, Vector3f(place(random), place(random), 0), 0.5f, uint32_t(i % 5));

    const Built single = Build(queue, lights.list, nullptr);
    // There is one offset more than there are nodes: node n owns the entries from offset n up to
    // offset n + 1, and the last offset closes the last node's range.
    ASSERT_EQ(single.offsets.size(), 3001u);
    for (uint32_t workers : {1u, 3u, 7u})
    {
        ForwardWorkers pool(workers);
        EXPECT_TRUE(Build(queue, lights.list, pool.system.get()) == single) << workers << " workers";
    }

    // Against the rules, node by node: the sun always, a point light when
    // its sphere reaches the box; most important first; the off-screen bit.
    const RenderNode* nodes = queue.GetNodes();
    // A step of 37 checks 82 nodes and, since it shares no factor with 5, visits all five layers.
    for (uint32_t n = 0; n < 3000; n += 37)
    {
        // The flag of node n is stored in the same word as its start offset, so it has to be
        // masked off before either end is used as an index.
        const uint32_t start = single.offsets[n] & ~kForwardLightListOffScreenBit;
        const uint32_t end = single.offsets[n + 1] & ~kForwardLightListOffScreenBit;
        std::vector<uint32_t> expected{0};
        bool offScreen = false;
        for (uint32_t l = 1; l < lights.list.lights.size(); ++l)
        {
            const ActiveLight& light = lights.list.lights[l];
            if ((light.cullingMask & (1u << nodes[n].layer)) == 0)
                continue;
            const Vector3f d = nodes[n].worldAABB.m_Center - light.position;
            // This is the distance from the light to the nearest point of the box, axis by axis,
            // and zero within it. A node whose centre is 12.3 away along x is 11.8 away at its
            // face: 139.24 is below 12 * 12 = 144, so it is lit although its centre is out of
            // range.
            const Vector3f outside(std::max(std::fabs(d.x) - 0.5f, 0.0f), std::max(std::fabs(d.y) - 0.5f, 0.0f), std::max(std::fabs(d.z) - 0.5f, 0.0f));
            if (SqrMagnitude(outside) <= 144.0f)
            {
                expected.push_back(l);
                // Lights 11 and 12 are the off-screen ones. A light masked out by layer has
                // already been skipped, so it cannot set the bit.
                offScreen |= l >= 11;
            }
        }
        std::vector<uint32_t> found;
        for (uint32_t e = start; e < end; ++e)
        {
            found.push_back(single.entries[e].first);
            if (e > start)
                EXPECT_GE(single.entries[e - 1].second, single.entries[e].second);
        }
        // The lists are ordered by importance but expected is in index order, so found is sorted
        // before comparing, and only after the order check above has used the entries as they were
        // stored.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << "node " << n;
        EXPECT_EQ((single.offsets[n] & kForwardLightListOffScreenBit) != 0, offScreen) << "node " << n;
    }

    // No lights: nothing is built.
    ActiveLightList none;
    // Even the offsets stay empty instead of holding 3001 zeros, so a reader must check for this
    // before indexing by node.
    EXPECT_TRUE(Build(queue, none, nullptr).offsets.empty());
}

namespace
{
// Two tetrahedra sharing the face (1, 2, 3): probes at the unit corners
// and (1, 1, 1), each probe's coefficients its own index in the constant term.
struct TwoCells
{
    LightProbes probes;

    // Builds the matrix that turns a point into weights: its columns are the edges from the fourth
    // corner to the others, inverted. For (0.1, 0.2, 0.3) in the first cell, the offset from
    // corner 3 is (0.1, 0.2, -0.7), which gives weights 0.4, 0.1 and 0.2; the fourth is the rest
    // up to 1, 0.3. The cell's indices must be set first.
    static void SetMatrix(LightProbeTetrahedron& cell, const Vector3f* p)
    {
        const Vector3f v3 = p[cell.indices[3]];
        // Starting from the identity keeps the unused fourth row and column out of the inverse of
        // the 3 x 3 part.
        Matrix4x4f edges = Matrix4x4f::identity;
        for (int c = 0; c < 3; ++c)
        {
            const Vector3f e = p[cell.indices[c]] - v3;
            edges.m_Data[c * 4 + 0] = e.x;
            edges.m_Data[c * 4 + 1] = e.y;
            edges.m_Data[c * 4 + 2] = e.z;
        }
        Matrix4x4f inverse;
        // A flat cell has no inverse, so corners in one plane would stop here.
        ASSERT_TRUE(Matrix4x4f::Invert_Full(edges, inverse));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                cell.matrix[c * 3 + r] = inverse.m_Data[c * 4 + r];
    }

    TwoCells()
    {
        const Vector3f p[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 1)};
        for (int i = 0; i < 5; ++i)
        {
            probes.positions.push_back(p[i]);
            probes.hullRays.push_back(Vector3f(0, 0, 0));
            SphericalHarmonicsL2 sh;
            sh.Clear();
            sh.sh[0] = float(i);
            probes.baked.push_back(sh);
            // The first value is the baked index of the light this occlusion belongs to, matched
            // against bakedIndex in the tests; the second grows by 0.25 per probe.
            probes.occlusion.push_back(LightProbeOcclusion{7, 0.25f * float(i)});
        }
        LightProbeTetrahedron a;
        a.indices[0] = 0, a.indices[1] = 1, a.indices[2] = 2, a.indices[3] = 3;
        // A neighbour is stored in the slot of the corner opposite the shared face. Face (1, 2, 3)
        // lies opposite probe 0 here, in slot 0, and opposite probe 4 in the second cell, in slot
        // 3.
        a.neighbors[0] = 1;
        LightProbeTetrahedron b;
        b.indices[0] = 1, b.indices[1] = 2, b.indices[2] = 3, b.indices[3] = 4;
        b.neighbors[3] = 0;
        SetMatrix(a, p);
        SetMatrix(b, p);
        probes.tetrahedra.push_back(a);
        probes.tetrahedra.push_back(b);
    }
};
} // namespace

TEST(LightProbes, TheWalkFindsTheCellFromAnyHint)
{
    TwoCells cells;
    LightProbeContext context;
    context.ambient.Clear();
    FillLightProbeContext(context, context.ambient, 1.0f, &cells.probes);
    // Bit 0 says that there are probes and bit 1 that there are tetrahedra.
    EXPECT_EQ(context.flags, 3);
    // Inside the second cell, from the first, a hint too large and one negative.
    const Vector3f inB(0.5f, 0.5f, 0.5f);
    for (int32_t hint : {0, 1, 99, -5})
    {
        LightProbeCoordinates coordinates;
        ASSERT_TRUE(FindLightProbeTetrahedron(context, inB, hint, coordinates)) << hint;
        EXPECT_EQ(coordinates.tetrahedron, 1) << hint;
        const Vector4f& w = coordinates.weights;
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
        EXPECT_GE(std::min({w.x, w.y, w.z, w.w}), -1e-6f);
    }
    // The blend of the probes' coefficients and occlusions by the weights.
    LightProbeCoordinates inA;
    ASSERT_TRUE(FindLightProbeTetrahedron(context, Vector3f(0.1f, 0.2f, 0.3f), -1, inA));
    EXPECT_EQ(inA.tetrahedron, 0);
    SphericalHarmonicsL2 sh;
    InterpolateLightProbes(context, inA, sh);
    // Weights (0.4, 0.1, 0.2, 0.3) of probes 0-3.
    EXPECT_NEAR(sh.sh[0], 0.1f + 0.4f + 0.9f, 1e-5f);
    SharedLightData* main = NORVA_NEW(SharedLightData, kMemRenderer)();
    main->bakedIndex = 7;
    EXPECT_NEAR(InterpolateProbeOcclusion(context, inA, main), 0.25f * (0.1f + 0.4f + 0.9f), 1e-5f);
    // Reads probe 2 alone, without weights: 0.25 * 2.
    EXPECT_NEAR(GetProbeOcclusion(context, 2, main), 0.5f, 1e-6f);
    // No probe holds occlusion for baked index 3, and a light without data counts as unoccluded,
    // not as dark.
    main->bakedIndex = 3;
    EXPECT_EQ(InterpolateProbeOcclusion(context, inA, main), 1.0f);
    main->Release(kMemRenderer);

    // Damaged data end the walk instead of reading past the arrays.
    cells.probes.tetrahedra[0].neighbors[0] = 1000;
    LightProbeCoordinates broken;
    EXPECT_FALSE(FindLightProbeTetrahedron(context, inB, 0, broken));
    EXPECT_EQ(broken.tetrahedron, -1);
    // The first damage is undone so that the next check fails for its own reason. Starting at cell
    // 1 meets the bad index at once. A negative index has a meaning only in the last slot, where
    // -1 and -2 mark outer cells.
    cells.probes.tetrahedra[0].neighbors[0] = 1;
    cells.probes.tetrahedra[1].indices[2] = -3;
    EXPECT_FALSE(FindLightProbeTetrahedron(context, inB, 1, broken));
}

TEST(LightProbes, WithoutTetrahedraNothingIsFoundAndTheDefaultsHold)
{
    LightProbes empty;
    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    ambient.Clear();
    FillLightProbeContext(context, ambient, 1.0f, &empty);
    EXPECT_EQ(context.flags, 0);
    LightProbeCoordinates coordinates;
    EXPECT_FALSE(FindLightProbeTetrahedron(context, Vector3f(1, 2, 3), 0, coordinates));
    EXPECT_EQ(coordinates.tetrahedron, -1);
    SphericalHarmonicsL2 sh;
    // A leftover value shows that the call writes its output even when no cell was found.
    sh.sh[0] = 5.0f;
    InterpolateLightProbes(context, coordinates, sh);
    EXPECT_TRUE(IsZero(sh));
    EXPECT_EQ(InterpolateProbeOcclusion(context, coordinates, nullptr), 1.0f);
    // Probes without tetrahedra: flag bit 0 only.
    empty.positions.push_back(Vector3f(0, 0, 0));
    // The context has to be filled again for the new probe to count.
    FillLightProbeContext(context, ambient, 1.0f, &empty);
    EXPECT_EQ(context.flags, 1);
}

// An outer cell has three probes and a ray at each. The point's t is the distance at which the
// face, with each corner moved by t times its ray, passes through the point; the weights are then
// taken within that moved face.
TEST(LightProbes, OuterCellsExtrudeTheirFaceAlongTheHullRays)
{
    LightProbes probes;
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)})
        probes.positions.push_back(p);
    LightProbeTetrahedron cell;
    cell.indices[0] = 0, cell.indices[1] = 1, cell.indices[2] = 2, cell.indices[3] = -1;
    // M = 0: the cubic's coefficients are the constant column.
    struct Case
    {
        // The form goes into the cell's fourth index: -1 solves t^3 + a t^2 + b t + c, and -2
        // solves a t^2 + b t + c.
        int32_t form;
        Vector3f abc;
        Vector3f ray;
        float t;
    } cases[] = {
        {-1, Vector3f(-6, 11, -6), Vector3f(0, 0, -1), 1.0f}, // roots 1, 2, 3
        {-1, Vector3f(0, 0, -1), Vector3f(0, 0, -1), 1.0f},   // one real root
        {-2, Vector3f(1, -3, 2), Vector3f(0, 0, -0.5f), 2.0f}, // quadratic roots 1, 2
    };
    // The point lies at depth 1 below the face, so rays of length 1 reach it at t = 1 and rays of
    // length 0.5 at t = 2. The expected root is the one that fits this. In the moved face the
    // weights are 1 - 0.25 - 0.25 = 0.5, then 0.25 and 0.25.
    const Vector3f p(0.25f, 0.25f, -1.0f);
    for (const Case& c : cases)
    {
        probes.hullRays.clear();
        for (int i = 0; i < 3; ++i)
            probes.hullRays.push_back(c.ray);
        cell.indices[3] = c.form;
        // Elements 9 to 11 are the matrix's fourth column, which is added to the product of the
        // rest with the point.
        cell.matrix[9] = c.abc.x, cell.matrix[10] = c.abc.y, cell.matrix[11] = c.abc.z;
        float t = 0.0f;
        const Vector4f w = GetTetrahedronWeights(probes, cell, p, t);
        EXPECT_NEAR(t, c.t, 1e-4f) << c.form;
        EXPECT_NEAR(w.x, 0.5f, 1e-4f);
        EXPECT_NEAR(w.y, 0.25f, 1e-4f);
        EXPECT_NEAR(w.z, 0.25f, 1e-4f);
        // There is no fourth probe to weigh, so this slot stays at zero for a point in front of
        // the face.
        EXPECT_EQ(w.w, 0.0f);
    }
    // Behind the hull face.
    float s = 0.0f;
    // The cell still has the last case's form and rays, which point to negative z, while this
    // point is at positive z. The -1 in the fourth slot marks the face as the side to leave by.
    const Vector4f behind = GetTetrahedronWeights(probes, cell, Vector3f(0.25f, 0.25f, 1.0f), s);
    EXPECT_EQ(behind, Vector4f(0, 0, 0, -1));
    EXPECT_LT(s, 0.0f);
}

namespace
{
// The callback is registered as a plain function without any data of its own, so the count lives
// in a static, which the test resets before it registers.
int s_ProbesChanged = 0;
void CountProbeChange()
{
    ++s_ProbesChanged;
}
} // namespace

TEST(LightProbes, ProbeSetsAndRealtimeCoefficients)
{
    LightProbes probes;
    // The sets are added out of order, and two of them share the first half of their hash. A
    // lookup has to compare both halves to tell 40 from 20.
    probes.probeSets.push_back(LightProbeSetEntry{Hash128(5, 1), 40, 0});
    probes.probeSets.push_back(LightProbeSetEntry{Hash128(2, 9), 10, 0});
    probes.probeSets.push_back(LightProbeSetEntry{Hash128(5, 0), 20, 0});
    BuildProbeSetTable(probes);
    EXPECT_EQ(FindProbeSetOffset(probes.probeSetTable, Hash128(5, 0)), 20);
    EXPECT_EQ(FindProbeSetOffset(probes.probeSetTable, Hash128(5, 1)), 40);
    EXPECT_EQ(FindProbeSetOffset(probes.probeSetTable, Hash128(2, 9)), 10);
    EXPECT_EQ(FindProbeSetOffset(probes.probeSetTable, Hash128(3, 0)), -1);

    s_ProbesChanged = 0;
    ASSERT_TRUE(GetGlobalCallbacks().lightProbesChanged.Register(&CountProbeChange));
    probes.positions.push_back(Vector3f(0, 0, 0));
    probes.positions.push_back(Vector3f(1, 0, 0));
    dynamic_array<SphericalHarmonicsL2> wrong(kMemTempAlloc);
    wrong.resize_uninitialized(3);
    // The coefficients must number exactly one per probe. Three for two probes, or none at all,
    // are refused without a notification.
    EXPECT_FALSE(SetRealtimeProbeCoefficients(probes, &wrong));
    EXPECT_FALSE(SetRealtimeProbeCoefficients(probes, nullptr));
    EXPECT_EQ(s_ProbesChanged, 0);
    dynamic_array<SphericalHarmonicsL2> right(kMemTempAlloc);
    right.resize_uninitialized(2);
    for (SphericalHarmonicsL2& sh : right)
        sh.Clear();
    right[1].sh[0] = 2.0f;
    EXPECT_TRUE(SetRealtimeProbeCoefficients(probes, &right));
    EXPECT_EQ(s_ProbesChanged, 1);
    // The callback list is global, so a callback left behind would go on being called by later
    // tests.
    GetGlobalCallbacks().lightProbesChanged.Unregister(&CountProbeChange);

    // A probe's coefficients: the baked set (none here) plus the realtime one scaled.
    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    ambient.Clear();
    FillLightProbeContext(context, ambient, 0.5f, &probes);
    SphericalHarmonicsL2 sh;
    GetLightProbeCoefficients(context, 1, sh);
    // The scale passed to the context is 0.5 and the stored coefficient is 2, giving 1. Index 5
    // below is past the two probes, and the result is still written, replacing this 1.
    EXPECT_EQ(sh.sh[0], 1.0f);
    GetLightProbeCoefficients(context, 5, sh);
    EXPECT_TRUE(IsZero(sh));
    // Locals are destroyed in reverse order, so right goes before probes. The pointer is dropped
    // while both still exist.
    probes.realtime = nullptr;
}

TEST(LightProbeProxyVolumes, DensityGivesTheNearestPowerOfTwoUpToThirtyTwo)
{
    struct Case
    {
        float size, density;
        uint32_t expected;
    } cases[] = {
        {10, 0.5f, 4},   // 5: 5 - 4 < 8 - 5
        {12, 0.5f, 8},   // 6: a tie goes up
        {0, 0.5f, 1},    {1, 0.5f, 1}, // 0 and 1 are 1
        {100, 5.0f, 128}, // the density is clamped to 1
        {10, 0.0f, 1},   // and to 0.01
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeProxyVolumeAxisResolution(c.size, c.density), c.expected) << c.size << " x " << c.density;

    LightProbeProxyVolume volume;
    // Custom sizes are held between 1 and 32 but not rounded to a power of two, so 3 stays 3. A
    // changed resolution also marks the volume dirty.
    volume.resolutionMode = 1;
    volume.customResolution[0] = 64;
    volume.customResolution[1] = 0;
    volume.customResolution[2] = 3;
    volume.dirty = false;
    UpdateProxyVolumeResolution(volume);
    EXPECT_EQ(volume.resolution[0], 32u);
    EXPECT_EQ(volume.resolution[1], 1u);
    EXPECT_EQ(volume.resolution[2], 3u);
    EXPECT_TRUE(volume.dirty);

    // Automatic: a local box 10 wide under a scale of 2 is 20 units.
    volume.resolutionMode = 0;
    volume.probeDensity = 0.5f;
    volume.bounds = AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    // Only the size of the scale counts, not its sign: y gives 10 * 1 * 0.5 = 5 and so 4 cells.
    // Along x, 10 * 2 * 0.5 = 10 is nearer 8 than 16.
    volume.localScale = Vector3f(2, -1, 1);
    UpdateProxyVolumeResolution(volume);
    EXPECT_EQ(volume.resolution[0], 8u);
    EXPECT_EQ(volume.resolution[1], 4u);
}

TEST(LightProbeProxyVolumes, CellsOnTheCornersSampleTheBoxEdges)
{
    // One probe set of two cells; coefficient 0 of each probe is its x.
    TwoCells cells;
    // Weights within a cell reproduce a linear function exactly, so each sample must return its
    // own x. Within the box below, x + y + z is under 1 at x 0.25 and over 1 at x 0.75, so the two
    // samples fall in different cells.
    for (size_t i = 0; i < cells.probes.baked.size(); ++i)
        cells.probes.baked[i].sh[0] = cells.probes.positions[i].x;
    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    ambient.Clear();
    FillLightProbeContext(context, ambient, 1.0f, &cells.probes);

    LightProbeProxyVolume volume;
    volume.boundingBoxMode = kProxyVolumeAutomaticWorld;
    volume.hasRendererBounds = true;
    volume.rendererWorldBounds = AABB(Vector3f(0.5f, 0.3f, 0.2f), Vector3f(0.25f, 0.1f, 0.1f));
    Matrix4x4f toWorld;
    // The order matters: this call works out the box and toWorld, the resolution follows, and the
    // fill uses all of them.
    UpdateProxyVolumeBounds(volume, toWorld);
    volume.resolutionMode = 1;
    volume.customResolution[0] = 2;
    volume.customResolution[1] = volume.customResolution[2] = 1;
    UpdateProxyVolumeResolution(volume);
    FillProxyVolume(volume, toWorld, context, true);
    // Row of 4 x 2 texels: red's two cells first; the probes sit at the box's
    // x edges, 0.25 and 0.75, and the constant term is stored fourth.
    ASSERT_EQ(volume.texels.size(), 8u * 4u);
    // A float is found at texel * 4 + component, so the second red cell's constant term is at 1 *
    // 4 + 3 = 7.
    EXPECT_NEAR(volume.texels[0 * 4 + 3], 0.25f, 1e-4f);
    EXPECT_NEAR(volume.texels[1 * 4 + 3], 0.75f, 1e-4f);
    // Green and blue have no light.
    EXPECT_EQ(volume.texels[2 * 4 + 3], 0.0f);
    // The other format keeps the constant term first.
    FillProxyVolume(volume, toWorld, context, false);
    EXPECT_NEAR(volume.texels[1 * 4 + 0], 0.75f, 1e-4f);

    // A manager without volumes has nothing to do.
    LightProbeProxyVolumeManager manager;
    manager.Update();
    EXPECT_TRUE(manager.GetRenderRecords().empty());
}

TEST(ReflectionProbes, RenderersBlendTheProbesTheyOverlapMost)
{
    ReflectionProbeBlend defaults;
    // 99 is a value that no probe in this test uses, so finding it in a result means that the
    // default was taken.
    defaults.entries[0].textureID = defaults.entries[1].textureID = 99;
    ReflectionProbeDataSet data;
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); // volume 8
    // The two -1 arguments mean that no anchor has chosen a probe, which leaves the choice to the
    // overlaps.
    EXPECT_EQ(ComputeProbeBlend(data, renderer, -1, -1, kReflectionProbesBlend, defaults).entries[0].textureID, 99);

    // Overlaps of 2 and 6, equal importance, neither inside the other.
    const auto add = [&](const AABB& box, int32_t texture, int32_t importance) {
        data.cubeBounds.push_back(box);
        ReflectionProbeCubeData cube;
        cube.textureID = texture;
        cube.importance = importance;
        data.cubeData.push_back(cube);
    };
    add(AABB(Vector3f(-1.5f, 0, 0), Vector3f(1.0f, 2, 2)), 1, 0);   // x -2.5..-0.5: overlap 0.5 x 2 x 2 = 2
    add(AABB(Vector3f(1.75f, 0, 0), Vector3f(2.25f, 2, 2)), 2, 0); // x -0.5..4: overlap 1.5 x 2 x 2 = 6
    ReflectionProbeBlend blend = ComputeProbeBlend(data, renderer, -1, -1, kReflectionProbesBlend, defaults);
    EXPECT_EQ(blend.entries[0].textureID, 2);
    EXPECT_EQ(blend.entries[1].textureID, 1);
    // The factor is the first entry's share of the two overlaps, 6 / (6 + 2).
    EXPECT_FLOAT_EQ(blend.blendFactor, 0.75f);

    // A more important probe leads whatever it covers.
    data.cubeData[0].importance = 1;
    blend = ComputeProbeBlend(data, renderer, -1, -1, kReflectionProbesBlend, defaults);
    EXPECT_EQ(blend.entries[0].textureID, 1);
    EXPECT_FLOAT_EQ(blend.blendFactor, 2.0f / 8.0f);

    // One probe over half the renderer: usage 2 blends with the sky by its
    // share, usage 1 takes it whole; an anchor's probe is taken alone.
    ReflectionProbeDataSet half;
    // The box spans x from 0 to 2 and the renderer x from -1 to 1, so the overlap is 1 x 2 x 2 = 4
    // out of a volume of 8.
    half.cubeBounds.push_back(AABB(Vector3f(1, 0, 0), Vector3f(1, 5, 5)));
    half.cubeData.push_back(ReflectionProbeCubeData());
    EXPECT_FLOAT_EQ(ComputeProbeBlend(half, renderer, -1, -1, kReflectionProbesBlendAndSkybox, defaults).blendFactor, 0.5f);
    EXPECT_FLOAT_EQ(ComputeProbeBlend(half, renderer, -1, -1, kReflectionProbesBlend, defaults).blendFactor, 1.0f);
    // The anchor's slot 1 wins although the probe in slot 0 is more important, and the second
    // entry stays at the default.
    blend = ComputeProbeBlend(data, renderer, 1, 0, kReflectionProbesBlend, defaults);
    EXPECT_EQ(blend.entries[0].textureID, 2);
    EXPECT_EQ(blend.entries[1].textureID, 99);
    EXPECT_FLOAT_EQ(blend.blendFactor, 1.0f);
    // A slot past the data is the default.
    EXPECT_EQ(ComputeProbeBlend(data, renderer, 7, 0, kReflectionProbesBlend, defaults).entries[0].textureID, 99);

    // A node blends by its own usage over its probe bounds.
    RenderNode node;
    node.reflectionProbeBounds = renderer;
    EXPECT_EQ(ComputeNodeProbeBlend(data, NodeDrawKey::Of(node), defaults).entries[0].textureID, 99);
    // The usage is packed into the renderer's flags and has to be shifted into place. Until then
    // the node gets the defaults although it overlaps both probes; afterwards texture 1 leads
    // because of the importance given to it above.
    node.data.rendererFlags = kReflectionProbesBlend << kRendererReflectionProbeUsageShift;
    EXPECT_EQ(ComputeNodeProbeBlend(data, NodeDrawKey::Of(node), defaults).entries[0].textureID, 1);
}

// The snapshot holds its own reference on every light: the culling results'
// end leaves the lights alive while a render still holds the snapshot.
TEST(ForwardLightLists, TheSceneSnapshotKeepsItsLightsUntilItsLastHolderLetsGo)
{
    Lights lights;
    ActiveLight& point = lights.Add(kLightPoint, Vector3f(0, 0, 5), 3.0f, 1.0f);
    lights.list.pointOnScreen = 1;
    SharedLightData* light = point.light;
    ASSERT_EQ(light->GetRefCount(), 2); // the owner's and the list's
    SharedRendererScene* slot = nullptr;
    SharedRendererScene* scene = GetOrCreateSharedRendererScene(slot, RenderNodeSources(), &lights.list);
    ASSERT_NE(scene, nullptr);
    // The slot remembers the scene, so a second request returns the same one and takes no further
    // reference on the light.
    EXPECT_EQ(GetOrCreateSharedRendererScene(slot, RenderNodeSources(), &lights.list), scene);
    EXPECT_EQ(light->GetRefCount(), 3);
    ASSERT_EQ(scene->activeLights.lights.size(), 1u);
    EXPECT_EQ(scene->activeLights.pointOnScreen, 1u);
    // No nodes: no lists are built.
    SyncJobFence(scene->forwardLightLists.fence);
    EXPECT_TRUE(scene->forwardLightLists.lightOffsets.empty());

    scene->Retain(); // a render-loop context's
    // This gives up the slot's hold; the one taken just above keeps the scene alive. Clearing the
    // list then brings the light from 3 to 2, the owner's and the snapshot's, and the scene's last
    // Release brings it to 1.
    ReleaseSharedRendererScene(slot);
    lights.list.Clear();
    EXPECT_EQ(light->GetRefCount(), 2);
    scene->Release(kMemTempJobAlloc);
    EXPECT_EQ(light->GetRefCount(), 1);
}
