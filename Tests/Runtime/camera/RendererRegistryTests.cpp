// The renderer registry: handles, removal by moving the last node, work
// deferred while a camera renders, dirty bounds and visibility frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Stands in for a real renderer: it counts the visibility messages it gets, and its local box sits
// at the given x, so a node's bounds tell which renderer they belong to.
class CountingRenderer : public BaseRenderer
{
public:
    explicit CountingRenderer(float x) : BaseRenderer(9) { m_RendererData.localAABB = AABB(Vector3f(x, 0, 0), Vector3f(1, 1, 1)); }
    uint32_t GetLayer() const override { return 4; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
    // Derives the world box from the local one. Move changes only the local box, so the new place
    // shows in world space once this has run.
    void UpdateTransformInfo() override { TransformAABB(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB); }
    void RendererBecameVisible() override
    {
        BaseRenderer::RendererBecameVisible();
        ++visible;
    }
    void RendererBecameInvisible() override
    {
        BaseRenderer::RendererBecameInvisible();
        ++invisible;
        // The hook runs after the counter has gone up, and only if a test set one; calling an
        // empty std::function would throw.
        if (onInvisible)
            onInvisible(*this);
    }
    // Moves the local box and marks it dirty, but tells the registry nothing: a test has to call
    // QueueBoundsUpdate itself.
    void Move(float x)
    {
        m_RendererData.localAABB.m_Center.x = x;
        m_RendererData.boundsDirty = 1;
    }
    int visible = 0;
    int invisible = 0;
    std::function<void(CountingRenderer&)> onInvisible;
};

struct RegistryFixture : public ::testing::Test
{
    RendererRegistry registry;
    // Held through unique_ptr, so the raw pointers given to the registry stay good when this
    // vector grows.
    std::vector<std::unique_ptr<CountingRenderer>> renderers;

    void AddRenderers(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // x restarts at 0 on each call, so x equals the handle only for the first batch added
            // to an empty registry.
            renderers.push_back(std::make_unique<CountingRenderer>(float(i)));
            // The caller stores the handle it is given here. Later changes, when a removal moves a
            // node, come from the registry.
            renderers.back()->SetSceneHandle(registry.AddRenderer(renderers.back().get()));
        }
    }
};
}

TEST_F(RegistryFixture, RemovalMovesTheLastNodeIntoTheFreedSlot)
{
    AddRenderers(10);
    EXPECT_EQ(3, renderers[3]->GetSceneHandle());
    EXPECT_EQ(4u, registry.GetNode(3).layer);
    EXPECT_EQ(renderers[3].get(), registry.RemoveRenderer(3));
    EXPECT_EQ(9u, registry.GetNodeCount());
    // Node 9 was the last of ten, so it fills slot 3. Three things have to move together: the
    // node, its bounds (x is 9 at index 3) and the handle stored in the moved renderer.
    EXPECT_EQ(renderers[9].get(), registry.GetNode(3).renderer);
    EXPECT_EQ(3, renderers[9]->GetSceneHandle());
    EXPECT_FLOAT_EQ(9.0f, registry.GetNodeBounds()[3].m_Center.x);
    // The last node: the arrays only shrink.
    registry.RemoveRenderer(8);
    EXPECT_EQ(8u, registry.GetNodeCount());
    LogCapture log;
    // Eight nodes are left, so handle 8 is one past the end: the call returns null and logs one
    // error instead of touching the arrays.
    EXPECT_EQ(nullptr, registry.RemoveRenderer(8));
    EXPECT_EQ(1u, log.Count("Invalid SceneHandle"));
}

TEST_F(RegistryFixture, RemovalsWhileRenderingWaitForTheCameraToFinish)
{
    AddRenderers(4);
    registry.BeginRender();
    registry.RemoveRenderer(1);
    registry.RemoveRenderer(3);
    // Between BeginRender and EndRender a removal only flags the node. The count stays at 4, so
    // indices already handed out during the render keep naming the same nodes.
    EXPECT_EQ(4u, registry.GetNodeCount());
    EXPECT_NE(0, registry.GetNode(1).flags & kSceneNodeRemovalPending);
    LogCapture log;
    CountingRenderer late(7.0f);
    // An add is refused while rendering rather than deferred: it returns -1 and the renderer has
    // to be added again later.
    EXPECT_EQ(-1, registry.AddRenderer(&late));
    EXPECT_EQ(1u, log.Count("Enabling or adding a Renderer during rendering; this is not allowed. Renderer '<null>' will not be added."));
    registry.EndRender();
    // Nodes 1 and 3 go in either order with the same result. If 1 goes first, pending node 3 moves
    // into slot 1 and its waiting entry must follow it there; renderer 2 then ends in slot 1.
    registry.ProcessPendingRemovals();
    ASSERT_EQ(2u, registry.GetNodeCount());
    EXPECT_EQ(renderers[0].get(), registry.GetNode(0).renderer);
    EXPECT_EQ(renderers[2].get(), registry.GetNode(1).renderer);
}

TEST_F(RegistryFixture, MovedBoundsAreRefreshedOncePerQueue)
{
    AddRenderers(3);
    renderers[1]->Move(20.0f);
    registry.QueueBoundsUpdate(1);
    registry.QueueBoundsUpdate(1);
    // Queuing changes no bounds: the node still reads 1 until RefreshDirtyBounds runs.
    EXPECT_FLOAT_EQ(1.0f, registry.GetNodeBounds()[1].m_Center.x);
    registry.RefreshDirtyBounds();
    EXPECT_FLOAT_EQ(20.0f, registry.GetNodeBounds()[1].m_Center.x);
    // The queued flag has to be cleared by the refresh, or a later move could not be told from one
    // still waiting.
    EXPECT_EQ(0, registry.GetNode(1).flags & kSceneNodeBoundsQueued);
}

TEST_F(RegistryFixture, VisibilityIsReportedOncePerChange)
{
    AddRenderers(2);
    const int32_t first = 0;
    registry.MarkVisible(&first, 1, nullptr, 0);
    registry.AdvanceVisibilityFrame();
    // The renderer is now seen through the other index list. It was already visible in the frame
    // before, so the count stays at 1.
    registry.MarkVisible(nullptr, 0, &first, 1);
    EXPECT_EQ(1, renderers[0]->visible);
    EXPECT_TRUE(renderers[0]->IsVisibleInScene());
    registry.AdvanceVisibilityFrame();
    // The frame just closed still had a mark, so no message yet. The next advance closes a frame
    // without marks, and that one reports the change.
    EXPECT_EQ(0, renderers[0]->invisible);
    registry.AdvanceVisibilityFrame();
    EXPECT_EQ(1, renderers[0]->invisible);
    EXPECT_FALSE(renderers[0]->IsVisibleInScene());
    EXPECT_EQ(0, renderers[1]->visible);
}

// Two renderers stop being seen in one frame and the first one's handler
// disables it: the other still hears of it, and the first one's node goes
// once the walk is over.
TEST_F(RegistryFixture, ARendererDisabledByItsInvisibleMessageLeavesTheOthersTheirs)
{
    AddRenderers(2);
    const int32_t both[2] = {0, 1};
    registry.MarkVisible(nullptr, 0, both, 2);
    registry.AdvanceVisibilityFrame();
    renderers[0]->onInvisible = [this](CountingRenderer& self) {
        registry.RemoveRenderer(self.GetSceneHandle());
        // The renderer has to forget handle 0, because renderer 1 takes that slot when the pending
        // removals are done.
        self.SetSceneHandle(-1);
    };
    // Nothing was marked since the last advance, so both renderers turn invisible in this walk.
    // The handler's removal must not shift node 1 into slot 0 meanwhile, or the walk could miss
    // it.
    registry.AdvanceVisibilityFrame();
    EXPECT_EQ(1, renderers[0]->invisible);
    EXPECT_EQ(1, renderers[1]->invisible);
    EXPECT_EQ(2u, registry.GetNodeCount());
    EXPECT_EQ(nullptr, registry.GetNode(0).renderer);
    registry.ProcessPendingRemovals();
    ASSERT_EQ(1u, registry.GetNodeCount());
    EXPECT_EQ(renderers[1].get(), registry.GetNode(0).renderer);
    EXPECT_EQ(0, renderers[1]->GetSceneHandle());
}

namespace
{
// What the registry must hold at any moment: every live renderer's handle
// names its own node, no node holds a renderer that was removed, and each
// pending node waits in the list exactly once.
void ExpectConsistent(RendererRegistry& registry, const std::vector<CountingRenderer*>& live, const std::vector<CountingRenderer*>& removed)
{
    for (CountingRenderer* renderer : live)
    {
        const int32_t handle = renderer->GetSceneHandle();
        // A failed ASSERT returns from this helper only, not from the calling test, and it needs a
        // function returning void. It also guards the GetNode calls below against a bad handle.
        ASSERT_TRUE(registry.IsValidHandle(handle));
        EXPECT_EQ(renderer, registry.GetNode(handle).renderer);
        EXPECT_EQ(0, registry.GetNode(handle).flags & kSceneNodeRemovalPending);
    }
    size_t pendingNodes = 0;
    for (uint32_t i = 0; i < registry.GetNodeCount(); ++i)
    {
        for (CountingRenderer* renderer : removed)
            EXPECT_NE(renderer, registry.GetNode(int32_t(i)).renderer) << "node " << i;
        if ((registry.GetNode(int32_t(i)).flags & kSceneNodeRemovalPending) != 0)
        {
            ++pendingNodes;
            // The renderer pointer is cleared at the time of the removal, not when the pending
            // list is processed.
            EXPECT_EQ(nullptr, registry.GetNode(int32_t(i)).renderer);
        }
    }
    // With three added and one pending, 2 + 1 must equal 3 nodes. A lost live node or a leftover
    // one breaks the sum.
    EXPECT_EQ(live.size() + pendingNodes, registry.GetNodeCount());
}
}

// One renderer of three waits for a deferred removal; then, outside
// rendering, one or two more steps (an immediate removal of any other
// renderer, or a new renderer) run in every order before the pending
// removals are done. The registry never loses a live node, never keeps a
// removed renderer, and the deferred removal takes exactly its own node.
TEST(RendererRegistryOrders, RemovalsAndAdditionsAroundAPendingRemoval)
{
    enum Step { kRemoveFirstLive, kRemoveLastLive, kAdd };
    // Nine sequences for each of three pending positions make 27 runs, each with a fresh registry.
    const std::vector<std::vector<Step>> sequences = {
        {kRemoveFirstLive}, {kRemoveLastLive}, {kAdd}, {kRemoveFirstLive, kAdd}, {kAdd, kRemoveFirstLive},
        {kRemoveLastLive, kAdd}, {kAdd, kRemoveLastLive}, {kRemoveFirstLive, kRemoveLastLive}, {kAdd, kAdd},
    };
    for (int pendingIndex = 0; pendingIndex < 3; ++pendingIndex)
        for (const std::vector<Step>& steps : sequences)
        {
            SCOPED_TRACE(::testing::Message() << "pending " << pendingIndex << ", " << steps.size() << " steps, first " << steps[0]);
            RendererRegistry registry;
            // Keeps removed renderers alive to the end of the run, so a new one cannot reuse a
            // removed one's address and be mistaken for it.
            std::vector<std::unique_ptr<CountingRenderer>> owned;
            // Kept in order of adding, which can differ from node order once a removal has moved a
            // node.
            std::vector<CountingRenderer*> live;
            std::vector<CountingRenderer*> removed;
            auto add = [&] {
                owned.push_back(std::make_unique<CountingRenderer>(float(owned.size())));
                owned.back()->SetSceneHandle(registry.AddRenderer(owned.back().get()));
                live.push_back(owned.back().get());
            };
            auto remove = [&](CountingRenderer* renderer) {
                // The removed renderer is returned for deferred removals too. The handle is read
                // here, before it is reset to -1.
                EXPECT_EQ(renderer, registry.RemoveRenderer(renderer->GetSceneHandle()));
                renderer->SetSceneHandle(-1);
                live.erase(std::find(live.begin(), live.end(), renderer));
                removed.push_back(renderer);
            };
            for (int i = 0; i < 3; ++i)
                add();
            registry.BeginRender();
            remove(live[size_t(pendingIndex)]);
            registry.EndRender();
            ExpectConsistent(registry, live, removed);
            for (Step step : steps)
            {
                if (step == kAdd)
                    add();
                else
                    remove(step == kRemoveFirstLive ? live.front() : live.back());
                ExpectConsistent(registry, live, removed);
            }
            registry.ProcessPendingRemovals();
            ExpectConsistent(registry, live, removed);
            // For example, one pending removal plus removals of the first and last live renderers
            // leaves 0 live and 0 nodes.
            EXPECT_EQ(live.size(), registry.GetNodeCount());
            EXPECT_FALSE(registry.HasPendingRemovals());
        }
}

// The review's steps: C waits, A goes at once, D is enabled next.
TEST_F(RegistryFixture, AnImmediateRemovalMovesAPendingLastNode)
{
    AddRenderers(3);
    registry.BeginRender();
    registry.RemoveRenderer(2);
    registry.EndRender();
    EXPECT_EQ(renderers[0].get(), registry.RemoveRenderer(0));
    renderers[0]->SetSceneHandle(-1);
    ASSERT_EQ(2u, registry.GetNodeCount());
    // Pending node 2 was last, so it moved into slot 0, and its entry in the waiting list must now
    // say 0 instead of 2.
    EXPECT_EQ(nullptr, registry.GetNode(0).renderer);
    EXPECT_EQ(renderers[1].get(), registry.GetNode(1).renderer);
    CountingRenderer late(5.0f);
    late.SetSceneHandle(registry.AddRenderer(&late));
    // The new renderer gets index 2, the very one the pending node had before. An entry still
    // naming 2 would remove this renderer instead.
    EXPECT_EQ(2, late.GetSceneHandle());
    registry.ProcessPendingRemovals();
    ASSERT_EQ(2u, registry.GetNodeCount());
    // Removing pending node 0 moves the last node, the new renderer, from 2 to 0; renderer 1 keeps
    // its slot.
    EXPECT_EQ(&late, registry.GetNode(0).renderer);
    EXPECT_EQ(0, late.GetSceneHandle());
    EXPECT_EQ(renderers[1].get(), registry.GetNode(1).renderer);
}
