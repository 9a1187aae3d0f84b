// Intermediate renderers: the layer they keep, canvas batches without
// draws, clearing a list part-way, and the job-side material fill that
// must not keep references when it gives up.
#include <gtest/gtest.h>

#include <utility>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/PageAllocator.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/meshes/renderers/RenderNode.h"

namespace
{
// Counts its destruction, so a clear shows which renderers it took.
class CountingRenderer : public IntermediateRenderer
{
public:
    explicit CountingRenderer(int* destroyed) : IntermediateRenderer(kRendererTypeCanvasBatch), m_Destroyed(destroyed) {}
    ~CountingRenderer() override { ++*m_Destroyed; }

private:
    // Points at the test's own counter, shared by all its renderers, so the counter has to be
    // declared before anything that destroys them.
    int* m_Destroyed;
};

// Two material slots: a ready one (ID 1) and whatever the test names second.
class TwoMaterialRenderer : public IntermediateRenderer
{
public:
    explicit TwoMaterialRenderer(InstanceID second) : IntermediateRenderer(kRendererTypeCanvasBatch), m_Second(second) {}
    int32_t GetMaterialCount() const override { return 2; }
    // Slot 0 always names ID 1; any other index gives the ID passed in.
    PPtr<Material> GetMaterial(int32_t index) const override { return PPtr<Material>(index == 0 ? InstanceID(1) : m_Second); }

private:
    InstanceID m_Second;
};

// Adds nothing of its own: the tests only need an object whose reference count can be read.
class CountedRecord : public ThreadSharedObject
{
};

// Material 1 is loaded and built; every other ID is not loaded; the
// fallback material is always ready.
struct FakeMaterials
{
    // The service callbacks are lambdas without captures, so this pointer is their only way to the
    // records. Just one FakeMaterials can be in use at a time.
    static FakeMaterials* s_Current;
    // The reference from creation belongs to this struct. A count of 1 therefore means that nobody
    // else holds the record.
    CountedRecord* ready = NORVA_NEW(CountedRecord, kMemMaterial)();
    CountedRecord* fallback = NORVA_NEW(CountedRecord, kMemMaterial)();
    // Member initialisers run before the constructor's body, so this reads the services in place
    // before the fake ones replace them.
    RenderNodeMaterialServices saved = GetRenderNodeMaterialServices();

    FakeMaterials()
    {
        s_Current = this;
        RenderNodeMaterialServices services;
        // A refusal returns before Retain and leaves out untouched, so the caller has nothing to
        // give back. On success the caller owns one reference.
        services.acquire = [](InstanceID id, bool, RenderNodeMaterial& out) {
            if (id != 1)
                return false;
            s_Current->ready->Retain();
            out = RenderNodeMaterial{s_Current->ready, 2000};
            return true;
        };
        services.acquireFallback = [](bool, RenderNodeMaterial& out) {
            s_Current->fallback->Retain();
            out = RenderNodeMaterial{s_Current->fallback, 3000};
            return true;
        };
        SetRenderNodeMaterialServices(&services);
    }
    ~FakeMaterials()
    {
        // The saved services come back first, so no installed callback can reach the null pointer
        // or the released records.
        SetRenderNodeMaterialServices(&saved);
        s_Current = nullptr;
        ready->Release(kMemMaterial);
        fallback->Release(kMemMaterial);
    }
};
FakeMaterials* FakeMaterials::s_Current = nullptr;

AABB BoundsAt(float x)
{
    return AABB(Vector3f(x, 0, 0), Vector3f(1, 1, 1));
}
} // namespace

TEST(IntermediateRenderers, ALayerAbove31IsStoredAs0AndTheRendererIsVisible)
{
    int destroyed = 0;
    // 31 is the highest layer kept as given; 40 and -1 fall outside 0 to 31 and both become 0.
    for (const auto& [given, kept] : {std::pair<int32_t, uint32_t>{40, 0}, {31, 31}, {-1, 0}, {5, 5}})
    {
        CountingRenderer renderer(&destroyed);
        renderer.Initialize(Matrix4x4f::identity, BoundsAt(0), kInstanceIDNone, given, 0, false);
        EXPECT_EQ(kept, renderer.GetLayer()) << given;
        EXPECT_NE(0u, renderer.GetRendererData().copied.rendererFlags & kRendererVisibleBit) << given;
    }
}

TEST(IntermediateRenderers, ACanvasBatchWithoutDrawsMakesNoNode)
{
    CanvasBatchIntermediateRenderer batch(nullptr, nullptr, 0, nullptr, 7);
    batch.Initialize(Matrix4x4f::identity, BoundsAt(0), kInstanceIDNone, 0, 0, false);
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNodeRequest request;
    request.renderer = &batch;
    // -1 stands for no node, and the count below shows that no empty node was left in the queue
    // either.
    EXPECT_EQ(-1, batch.FillRenderNode(queue, request));
    EXPECT_EQ(0u, queue.GetNodeCount());
}

TEST(IntermediateRenderers, ClearingFromIndex2KeepsTheFirstTwoWithTheirBounds)
{
    int destroyed = 0;
    IntermediateRenderers list;
    for (int i = 0; i < 4; ++i)
    {
        // The list destroys what it is given: the counter rises on Clear without any delete in the
        // test. Hence the heap allocation instead of a local object.
        CountingRenderer* renderer = NORVA_NEW(CountingRenderer, kMemRenderer)(&destroyed);
        // Layer and position both carry the index: renderer 1 has layer 1 and centre x = 10, so
        // the checks below can tell which ones survived.
        renderer->Initialize(Matrix4x4f::identity, BoundsAt(float(i * 10)), kInstanceIDNone, i, 0, false);
        list.Add(renderer);
    }
    // The argument is the first index to go: 2 and 3 are destroyed, 0 and 1 stay.
    list.Clear(2);
    EXPECT_EQ(2, destroyed);
    ASSERT_EQ(2u, list.GetCount());
    const SceneCullingList culling = list.GetCullingList();
    ASSERT_EQ(2, culling.count);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(float(i * 10), culling.bounds[i].m_Center.x) << i;
        EXPECT_EQ(uint32_t(i), culling.nodes[i].layer) << i;
        EXPECT_EQ(-1, culling.nodes[i].staticIndex) << i;
    }
    // The counter is a running total, so the two destroyed earlier plus these two make 4.
    list.Clear(0);
    EXPECT_EQ(4, destroyed);
    EXPECT_EQ(0u, list.GetCount());
}

TEST(IntermediateRenderers, AJobFillGivesUpOnAMaterialNotLoadedAndKeepsNoReference)
{
    FakeMaterials materials;
    PageAllocator pages("IntermediateRendererTests", kMemTempJobAlloc);
    PagedLinearAllocator allocator(pages);
    {
        // This ID is neither empty nor 1, so acquire refuses it. Slot 0 has by then raised the
        // ready record's count to 2; giving up must bring it back to 1.
        TwoMaterialRenderer renderer(kInstanceIDNone + 77);
        RenderNode node;
        EXPECT_FALSE(AddRenderNodeMaterialsThreaded(renderer, allocator, node));
        EXPECT_EQ(1, materials.ready->GetRefCount()) << "the first slot's reference was given back";
        EXPECT_EQ(1, materials.fallback->GetRefCount());
        EXPECT_EQ(0, node.materialCount);
    }
    {
        // A slot that names nothing draws with the fallback at its shader's queue.
        TwoMaterialRenderer renderer(kInstanceIDNone);
        RenderNode node;
        ASSERT_TRUE(AddRenderNodeMaterialsThreaded(renderer, allocator, node));
        ASSERT_EQ(2, node.materialCount);
        EXPECT_EQ(materials.ready, node.materials[0].sharedMaterialData);
        EXPECT_EQ(2000, node.materials[0].customRenderQueue);
        EXPECT_EQ(materials.fallback, node.materials[1].sharedMaterialData);
        // The fallback service handed out 3000, yet the node holds -1, while the ready material's
        // 2000 was kept.
        EXPECT_EQ(-1, node.materials[1].customRenderQueue);
        // After a successful fill the node's references are still held, one for each slot. The
        // fixture releases only its own, so without this loop both records would leak.
        for (int i = 0; i < 2; ++i)
            static_cast<CountedRecord*>(node.materials[i].sharedMaterialData)->Release(kMemMaterial);
    }
}
