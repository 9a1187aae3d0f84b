// Queue entries (the opaque/transparent split, sub-meshes, distance keys)
// and the sort orders with their introsort.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/IntroSort.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Tests/Runtime/shaders/UsableShaderTestSupport.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

namespace
{
// A scene snapshot whose nodes are filled by hand, each material slot a
// shared material record of its own.
struct EntryFixture : public ::testing::Test
{
    // The scene is made under kMemTempJobAlloc, both for the object and for what its constructor
    // is given, and the destructor must release it with that same label.
    EntryFixture() : scene(NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc)) {}
    // Order matters here. The contexts made by Build belong to holder and were created from scene,
    // so the frame is ended first, while the fixture still holds its reference to the scene.
    ~EntryFixture() override
    {
        holder.EndFrame();
        scene->Release(kMemTempJobAlloc);
    }

    // Adds a node with one material slot per element of queues; a negative element leaves the
    // queue to the shader. The list must not be empty, because the helpers read slot 0. Callers
    // finish with the returned reference before they add the next node, so none of them depends on
    // it surviving growth of the queue.
    RenderNode& AddNode(Vector3f centre, std::vector<int32_t> queues)
    {
        RenderNodeQueue& queue = scene->renderNodeQueue;
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        // All nodes get a box of one size, so the centre alone sets the distance and depth keys.
        node.worldAABB = AABB(centre, Vector3f(1, 1, 1));
        node.materialCount = int32_t(queues.size());
        // The slot array comes from the queue's own allocator, and the fixture does not free it
        // itself.
        node.materials = static_cast<RenderNodeMaterial*>(queue.GetAllocator().Allocate(sizeof(RenderNodeMaterial) * queues.size()));
        for (size_t i = 0; i < queues.size(); ++i)
        {
            SharedMaterialData* material = NORVA_NEW(SharedMaterialData, kMemMaterial)();
            // Instance IDs restart at 100 for each node and step by 2: slots 0, 1 and 2 get 100,
            // 102 and 104. First slots of different nodes therefore have equal IDs but separate
            // records, which lets a test tell comparison by record from comparison by ID.
            material->materialInstanceID = InstanceID(100 + 2 * int32_t(i));
            node.materials[i] = RenderNodeMaterial{material, queues[i]};
        }
        // The node keeps its own copy of slot 0, so this has to run again whenever slot 0 is
        // changed after the node was added.
        MirrorFirstRenderNodeMaterial(node);
        return node;
    }

    // Nodes [begin, end) draw their first slot with node 0's material.
    void ShareTheFirstNodesMaterial(uint32_t begin, uint32_t end)
    {
        RenderNodeQueue& queue = scene->renderNodeQueue;
        auto* shared = queue.GetNode(0).materials[0].sharedMaterialData;
        for (uint32_t i = begin; i < end; ++i)
        {
            RenderNode& node = queue.GetNode(i);
            // Retain comes before Release so that the shared record keeps a reference throughout,
            // even if the node already held that very record.
            shared->Retain();
            node.materials[0].sharedMaterialData->Release(kMemMaterial);
            node.materials[0].sharedMaterialData = shared;
            MirrorFirstRenderNodeMaterial(node);
        }
    }

    // Builds the entries of all nodes for one camera. It may be called several times over the same
    // scene, since each call creates a fresh context with lists of its own; holder keeps them
    // until the fixture's destructor ends the frame.
    RenderLoopContext& Build(RenderLoopCameraState camera = RenderLoopCameraState())
    {
        RenderLoopContext* context = RenderLoopContext::Create(camera, scene, holder);
        BuildRenderQueueEntries(*context);
        return *context;
    }

    // Counted by reference: it is released in the destructor, not deleted.
    SharedRendererScene* scene;
    CameraRenderLoop holder;
};
} // namespace

TEST_F(EntryFixture, EntriesCarryTheNodeKeysTheSortsRead)
{
    // Each key below gets a value of its own, so a field copied into the wrong place shows up.
    // Queue 3000 puts the one entry in the transparent list.
    RenderNode& node = AddNode(Vector3f(0, 0, 5), {3000});
    node.data.sortKey = ComputeSortKey(2, -3);
    node.data.lightmapIndex = 4;
    node.data.lightmapIndexDynamic = 7;
    node.data.staticBatchInfo.firstSubMesh = 2;
    node.data.staticBatchInfo.subMeshCount = 3;
    node.batchKey = 9;
    node.sortTieBreak = 5;
    RenderLoopContext& context = Build();
    ASSERT_EQ(1u, context.transparent.size());
    const RenderQueueEntry& entry = context.transparent[0];
    EXPECT_EQ(ComputeSortKey(2, -3), entry.sortKey);
    // The dynamic lightmap index fills the high half and the static one the low half: 7 << 16 | 4
    // is 0x00070004.
    EXPECT_EQ(0x00070004u, entry.lightmapWord);
    EXPECT_EQ(9u, entry.nodeBatchKey);
    EXPECT_EQ(2u, entry.staticBatchFirstSubMesh);
    EXPECT_EQ(3u, entry.staticBatchSubMeshCount);
    EXPECT_EQ(5u, entry.sortTieBreak);
}

// Consecutive nodes drawn alike share a class, every slot of a node its
// node's; shadow-only nodes are passed over. Alike takes the same first
// material and the same LOD fade value, not only both fading.
TEST_F(EntryFixture, NodesBatchedAlikeShareABatchClass)
{
    // Traced by node: 0 and 1 are alike and get class 1; 2 has another property hash, class 2; 3
    // fades at 0.25, class 3; 4 is shadow-only and uses up no class; 5 and 6 both fade at 0.75,
    // class 4; 7 has neither that fade nor those batching flags, class 5; 8 matches 7 in all but
    // its material record, class 6.
    AddNode(Vector3f(0, 0, 0), {3000});
    AddNode(Vector3f(0, 0, 0), {3000, 2000});
    AddNode(Vector3f(0, 0, 0), {3000}).propertyHash = 5;
    AddNode(Vector3f(0, 0, 0), {3000}).lodFade = 0.25f;
    AddNode(Vector3f(0, 0, 0), {3000}).data.rendererFlags = 3u << kRendererCastShadowsShift;
    AddNode(Vector3f(0, 0, 0), {3000}).lodFade = 0.75f;
    AddNode(Vector3f(0, 0, 0), {3000}).lodFade = 0.75f;
    AddNode(Vector3f(0, 0, 0), {3000}).batchingFlags = 2;
    AddNode(Vector3f(0, 0, 0), {3000}).batchingFlags = 2;
    // All but the last node draw their first slot with the first node's material.
    ShareTheFirstNodesMaterial(1, scene->renderNodeQueue.GetNodeCount() - 1);
    RenderLoopContext& context = Build();
    // Nine nodes less the shadow-only one. The second slot of node 1 has queue 2000 and is the
    // single opaque entry.
    ASSERT_EQ(8u, context.transparent.size());
    ASSERT_EQ(1u, context.opaque.size());
    const uint16_t expected[8] = {1, 1, 2, 3, 4, 4, 5, 6};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], context.transparent[i].batchClass) << i;
    // This is the second slot of node 1: it takes the class of its node although it lands in the
    // other list.
    EXPECT_EQ(1u, context.opaque[0].batchClass);
}

TEST_F(EntryFixture, Queue2500IsOpaqueAnd2501Transparent)
{
    // One node feeds both lists. Within each list the entries keep slot order until they are
    // sorted, so 2500 (slot 0) stands before 2000 (slot 2) in the opaque one.
    AddNode(Vector3f(0, 0, -5), {2500, 2501, 2000, 3000});
    // Shadow-only nodes give no entry.
    AddNode(Vector3f(0, 0, -5), {2000}).data.rendererFlags = 3u << kRendererCastShadowsShift;
    RenderLoopContext& context = Build();
    ASSERT_EQ(2u, context.opaque.size());
    ASSERT_EQ(2u, context.transparent.size());
    EXPECT_EQ(2500, context.opaque[0].renderQueue);
    EXPECT_EQ(2000, context.opaque[1].renderQueue);
    EXPECT_EQ(2501, context.transparent[0].renderQueue);
    EXPECT_EQ(1u, context.transparent[0].materialIndex);
    // Slot 1 has instance ID 100 + 2 * 1, and the entry carries it as its material key.
    EXPECT_EQ(102u, context.transparent[0].materialKey);
    // The materials here have no shader, so no sub-shader is picked and the index stays -1.
    EXPECT_EQ(-1, context.opaque[0].subShaderIndex);
}

// The first slot is read from the node's own copy, the others from the
// array: queues beyond 16 bits must clamp alike for both.
TEST_F(EntryFixture, FirstSlotAndLaterSlotsGiveTheSameEntries)
{
    // Clamping to 16 bits gives 32767 for 40000 and keeps -40000 negative. A wrapping cast would
    // do harm both ways: 40000 would become -25536 and read as "no queue named", and -40000 would
    // become 25536 and land in the transparent list.
    AddNode(Vector3f(0, 0, -5), {40000, 40000, -40000});
    RenderLoopContext& context = Build();
    ASSERT_EQ(2u, context.transparent.size());
    for (uint16_t j = 0; j < 2; ++j)
    {
        EXPECT_EQ(32767, context.transparent[j].renderQueue) << j;
        EXPECT_EQ(j, context.transparent[j].materialIndex);
        EXPECT_EQ(uint32_t(100 + 2 * j), context.transparent[j].materialKey);
    }
    // A negative queue means the shader's own: none here, so the default.
    ASSERT_EQ(1u, context.opaque.size());
    EXPECT_EQ(2u, context.opaque[0].materialIndex);
    EXPECT_EQ(2000, context.opaque[0].renderQueue);
}

// Nodes on one material resolve it once while its slot's queue stays the
// same: a slot that names another queue, or none, is resolved afresh.
TEST_F(EntryFixture, NodesSharingAMaterialKeepEachSlotsOwnQueue)
{
    // Nodes 0 and 1 can share one result. Node 2 names 2000, node 3 names none and gets the
    // default 2000, node 4 must get back to 3000 rather than keep its neighbour's queue, and node
    // 5 is clamped to 32767.
    const int32_t queues[] = {3000, 3000, 2000, -1, 3000, 40000};
    RenderNodeQueue& queue = scene->renderNodeQueue;
    for (int32_t q : queues)
        AddNode(Vector3f(0, 0, 0), {q});
    // From here on all six nodes point at one record, so the material key is 100 throughout and
    // just the queue of the slot can tell them apart.
    ShareTheFirstNodesMaterial(1, queue.GetNodeCount());
    RenderLoopContext& context = Build();
    ASSERT_EQ(4u, context.transparent.size());
    ASSERT_EQ(2u, context.opaque.size());
    const uint32_t transparentNodes[] = {0, 1, 4, 5};
    const int16_t transparentQueues[] = {3000, 3000, 3000, 32767};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(transparentNodes[i], context.transparent[i].nodeIndex) << i;
        EXPECT_EQ(transparentQueues[i], context.transparent[i].renderQueue) << i;
        // The key belongs to the shared material, so it must not change when the queue is resolved
        // again.
        EXPECT_EQ(100u, context.transparent[i].materialKey) << i;
    }
    EXPECT_EQ(2u, context.opaque[0].nodeIndex);
    EXPECT_EQ(3u, context.opaque[1].nodeIndex);
    EXPECT_EQ(2000, context.opaque[0].renderQueue);
    EXPECT_EQ(2000, context.opaque[1].renderQueue);
}

TEST_F(EntryFixture, SubMeshesFollowTheNodesRange)
{
    // A static batch of two sub-meshes starting at 4, drawn with three slots: slots 0 and 1 take 4
    // and 5, and slot 2 has no sub-mesh left and repeats the last one, 5.
    RenderNode& batched = AddNode(Vector3f(0, 0, 0), {2000, 2000, 2000});
    batched.data.staticBatchInfo = StaticBatchInfo{4, 2};
    batched.batchKey = 7;
    RenderNode& plain = AddNode(Vector3f(0, 0, 0), {2000, 2000, 2000});
    // A count of 0 means not statically batched: there is no upper limit, but the first sub-mesh
    // is still added, so the slots take 4, 5 and 6.
    plain.data.staticBatchInfo = StaticBatchInfo{4, 0};
    RenderLoopContext& context = Build();
    ASSERT_EQ(6u, context.opaque.size());
    const uint16_t expected[] = {4, 5, 5, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], context.opaque[i].subMeshIndex) << i;
    // The batch key holds the node's key in the high half and the sub-mesh in the low half. Entry
    // 2 is the clamped third slot, so the low half is 5 and not 6.
    EXPECT_EQ((7u << 16) | 5u, context.opaque[2].batchKey);
}

TEST_F(EntryFixture, DistanceKeysByTransparencySortMode)
{
    // Worked numbers: the squared distance from the origin is 9 + 16 + 100 = 125 and the depth
    // along the view is 10. The sideways offset is what makes the two measures differ.
    AddNode(Vector3f(3, 4, -10), {3000});
    struct Case
    {
        bool orthographic;
        int32_t mode;
        // Keys are negated, so that ascending order runs from far to near. Modes 1 and 2 fix the
        // measure (squared distance, depth) whatever the projection; mode 0 follows the camera,
        // with depth for orthographic and squared distance for perspective.
        float key;
    };
    // The camera at the origin looks down -z: the view depth is 10.
    const Case cases[] = {
        {false, 2, -10.0f},
        {true, 1, -125.0f},
        {true, 0, -10.0f},
        {false, 0, -125.0f},
    };
    for (const Case& c : cases)
    {
        RenderLoopCameraState camera;
        camera.orthographic = c.orthographic;
        camera.transparencySortMode = c.mode;
        RenderLoopContext& context = Build(camera);
        ASSERT_EQ(1u, context.transparent.size());
        EXPECT_FLOAT_EQ(c.key, context.transparent[0].distanceKey) << c.mode << c.orthographic;
        // The view depth is stored positive and does not depend on the sort mode.
        EXPECT_FLOAT_EQ(10.0f, context.transparent[0].viewDepth);
    }
}

namespace
{
// Nodes and entries made in step: entry i refers to node i, so an entry index also names the node.
struct SortTable
{
    std::vector<RenderNode> nodes;
    std::vector<RenderQueueEntry> entries;

    // Returns the index of the new entry. The lightmap value goes into both the static and the
    // dynamic index, so 3 gives the word 0x00030003 and the default 0xFFFF gives 0xFFFFFFFF, which
    // means no lightmap. Fields that are not set here are zero.
    uint32_t Add(uint32_t sortKey, int16_t queue, float distance, uint32_t material = 1, uint16_t lightmap = 0xFFFF, bool batched = false)
    {
        RenderNode node;
        node.data.sortKey = sortKey;
        node.data.lightmapIndex = node.data.lightmapIndexDynamic = lightmap;
        node.data.staticBatchInfo.subMeshCount = batched ? 1 : 0;
        nodes.push_back(node);
        RenderQueueEntry entry = {};
        entry.materialKey = material;
        entry.nodeIndex = uint32_t(nodes.size() - 1);
        entry.renderQueue = queue;
        entry.distanceKey = distance;
        // The orders take these keys from the entry, not from the node, so the copies must be made
        // just as the real entries have them.
        entry.sortKey = sortKey;
        entry.lightmapWord = GetNodeLightmapWord(node);
        entry.staticBatchSubMeshCount = node.data.staticBatchInfo.subMeshCount;
        entries.push_back(entry);
        return uint32_t(entries.size() - 1);
    }
    // The context points into the two vectors. An Add after this call can move their storage, so
    // take the context once the table is complete. The last value turns the coarse front-to-back
    // order off.
    RenderQueueSortContext Context() const { return RenderQueueSortContext{entries.data(), nodes.data(), false}; }
    // The entry indices in forward-pass order.
    template<class Less>
    std::vector<uint32_t> SortedItems()
    {
        std::vector<ForwardPassItem> items;
        for (uint32_t i = 0; i < entries.size(); ++i)
            items.push_back(ForwardPassItem{nullptr, i, kPassItemFirstPass});
        // The items are sorted, not the entries, so the entry indices read back below tell where
        // each entry went.
        SortForwardPassItems(items.data(), uint32_t(items.size()), Less{Context()});
        std::vector<uint32_t> order;
        for (const ForwardPassItem& item : items)
            order.push_back(item.entryIndex);
        return order;
    }
};
} // namespace

TEST(RenderQueueSort, StaticallyBatchedEntriesSortFirstInEveryOrderWithTheBatchingLine)
{
    SortTable table;
    // The unbatched entry has both the lower index and the larger distance key, which the opaque
    // order would draw first. Entry 1 can come first just because it is batched.
    table.Add(0x80008000u, 2000, 1.0f, 1, 0xFFFF, false);
    table.Add(0x80008000u, 2000, 0.0f, 1, 0xFFFF, true);
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), table.SortedItems<ForwardOpaquePassLess>());
    // This sort moves the entries themselves, so it works on a copy, and nodeIndex tells
    // afterwards which entry is which.
    std::vector<RenderQueueEntry> entries = table.entries;
    SortRenderQueueEntries(entries.data(), 2, DeferredNodeLess{table.Context()});
    EXPECT_EQ(1u, entries[0].nodeIndex);
    // Starts again from the unsorted table; the result of the deferred sort would already be in
    // the expected order and prove nothing.
    entries = table.entries;
    SortRenderQueueEntries(entries.data(), 2, PrepassNodeLess{table.Context()});
    EXPECT_EQ(1u, entries[0].nodeIndex);
}

TEST(RenderQueueSort, EntriesWithoutLightmapsSortAfterLightmappedOnes)
{
    SortTable table;
    // The entry without lightmaps comes first in the table, so the entry index alone would leave
    // it there.
    table.Add(0x80008000u, 2000, 0.0f, 1, 0xFFFF);
    table.Add(0x80008000u, 2000, 0.0f, 1, 3);
    // Both indices are 0xFFFF. The word has to be compared as unsigned, where it is the largest
    // value; read as signed it would be -1 and go before 0x00030003.
    EXPECT_EQ(0xFFFFFFFFu, GetNodeLightmapWord(table.nodes[0]));
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), table.SortedItems<ForwardOpaquePassLess>());
}

TEST(RenderQueueSort, TransparentItemsSortBySortingWordThenBackToFront)
{
    SortTable table;
    // Entry 1 wins by its sorting word although its queue, 3000, is higher than entry 4's 2999, so
    // the word is read before the queue. Among the three entries with order 2, the queue puts 4
    // first, and then the distance sets -9 before -4.
    table.Add(ComputeSortKey(0, 3), 3000, -1.0f);
    table.Add(ComputeSortKey(0, 1), 3000, -1.0f);
    table.Add(ComputeSortKey(0, 2), 3000, -9.0f);
    table.Add(ComputeSortKey(0, 2), 3000, -4.0f);
    table.Add(ComputeSortKey(0, 2), 2999, -1.0f);
    EXPECT_EQ((std::vector<uint32_t>{1, 4, 2, 3, 0}), table.SortedItems<ForwardTransparentPassLess>());
    // The opaque order draws near to far within one queue.
    EXPECT_EQ((std::vector<uint32_t>{1, 4, 3, 2, 0}), table.SortedItems<ForwardOpaquePassLess>());
}

// The distance keys order a NaN after every number (so first where the
// order is far to near), from either starting order.
TEST(RenderQueueSort, ANaNDistanceHasOnePlaceWhateverTheStartingOrder)
{
    // The NaN is entry 0. If it compared equal to the number, the entry index would decide and the
    // transparent order would give 0, 1 instead of the expected 1, 0.
    SortTable table;
    table.Add(0x80008000u, 3000, std::numeric_limits<float>::quiet_NaN());
    table.Add(0x80008000u, 3000, 1.0f);
    auto sorted = [&](auto less, std::vector<uint32_t> start) {
        std::vector<ForwardPassItem> items;
        for (uint32_t entry : start)
            items.push_back(ForwardPassItem{nullptr, entry, kPassItemFirstPass});
        SortForwardPassItems(items.data(), uint32_t(items.size()), less);
        return std::vector<uint32_t>{items[0].entryIndex, items[1].entryIndex};
    };
    // The transparent order sorts keys upwards, so the NaN ends up last; the opaque order sorts
    // them downwards, so it comes first.
    const ForwardTransparentPassLess transparent{table.Context()};
    const ForwardOpaquePassLess opaque{table.Context()};
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), sorted(transparent, {0, 1}));
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), sorted(transparent, {1, 0}));
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), sorted(opaque, {0, 1}));
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), sorted(opaque, {1, 0}));
}

// A flat scene: every key equal but the entry index, so the items keep the
// entry order from any start; under the coarse order a zero of the other
// sign goes after the rest (its coarse byte is larger).
TEST(RenderQueueSort, EqualKeysGiveTheEntryOrderAndSignedZerosSplitTheCoarseOrder)
{
    SortTable table;
    // Entry 2 has the negative zero. As floats the zeros are equal, but the coarse byte is the top
    // byte of the bit pattern: 0x00 for +0 and 0x80 for -0.
    for (int i = 0; i < 6; ++i)
        table.Add(0x80008000u, 2000, i == 2 ? -0.0f : 0.0f);
    auto sorted = [&](auto less, bool coarse, std::vector<uint32_t> start) {
        // The order was passed by value, so switching the coarse mode here does not reach the
        // caller's context.
        less.context.coarseFrontToBack = coarse;
        std::vector<ForwardPassItem> items;
        for (uint32_t entry : start)
            items.push_back(ForwardPassItem{nullptr, entry, kPassItemFirstPass});
        SortForwardPassItems(items.data(), uint32_t(items.size()), less);
        std::vector<uint32_t> order;
        for (const ForwardPassItem& item : items)
            order.push_back(item.entryIndex);
        return order;
    };
    const std::vector<uint32_t> inOrder = {0, 1, 2, 3, 4, 5}, reversed = {5, 4, 3, 2, 1, 0};
    const std::vector<uint32_t> zerosSplit = {0, 1, 3, 4, 5, 2};
    for (const std::vector<uint32_t>& start : {inOrder, reversed})
    {
        EXPECT_EQ(inOrder, sorted(ForwardOpaquePassLess{table.Context()}, false, start));
        EXPECT_EQ(inOrder, sorted(ForwardTransparentPassLess{table.Context()}, false, start));
        EXPECT_EQ(zerosSplit, sorted(ForwardOpaquePassLess{table.Context()}, true, start));
        // The transparent order looks at the exact distance before the coarse byte, yet the result
        // is the same: the two zeros tie as distances, and the coarse byte then decides.
        EXPECT_EQ(zerosSplit, sorted(ForwardTransparentPassLess{table.Context()}, true, start));
    }
}

TEST(RenderQueueSort, InsertionSortFinishesSmallRanges)
{
    struct Case
    {
        int count;
        int partitions;
    };
    // The limit lies between these two sizes: 31 elements go straight to insertion sort, while 32
    // are partitioned once and leave parts small enough to finish without another partition.
    for (Case c : {Case{31, 0}, Case{32, 1}})
    {
        std::vector<int> values(size_t(c.count));
        // 17 shares no factor with 31 or 32, so this visits each value from 0 to count - 1 once,
        // out of order: for 32 it begins 0, 17, 2, 19.
        for (int i = 0; i < c.count; ++i)
            values[size_t(i)] = (i * 17) % c.count;
        IntroSortStats stats;
        IntroSort(values.data(), values.data() + values.size(), std::less<int>(), &stats);
        EXPECT_EQ(c.partitions, stats.partitions);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
}

TEST(RenderQueueSort, IntroSortSortsEveryShape)
{
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(7);
    for (int count : {2, 33, 65, 1000, 5000})
    {
        // The four shapes are random values with repeats, ascending, descending, and just three
        // distinct values. The last has long runs of equal elements, a hard case for partitioning.
        std::vector<std::vector<int>> shapes(4, std::vector<int>(size_t(count)));
        for (int i = 0; i < count; ++i)
        {
            shapes[0][size_t(i)] = int(random() % 1000);
            shapes[1][size_t(i)] = i;
            shapes[2][size_t(i)] = count - i;
            shapes[3][size_t(i)] = i % 3;
        }
        for (std::vector<int>& values : shapes)
        {
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            // The statistics pointer is optional and left out here.
            IntroSort(values.data(), values.data() + values.size(), std::less<int>());
            EXPECT_EQ(expected, values) << count;
        }
    }
}

namespace
{
// A random table of entries and pass items with few distinct values per key,
// so that every line of the orders gets to decide. Odd rounds vary the
// material slot, which the transparent order cannot decide from packed keys
// alone; rounds with bit 1 set sort coarsely front to back.
struct RandomSortTable
{
    SortTable table;
    std::vector<ForwardPassItem> items;
    // Points into the vectors of table, so it is taken after the last Add. A copy of this struct
    // would still refer to the original's vectors.
    RenderQueueSortContext context;

    RandomSortTable(int round, std::mt19937& random)
    {
        const bool mixedSlots = (round & 1) != 0;
        // Rounds 0 to 3 have 1 to 4 entries and go through all four settings of the two flags;
        // later rounds have 40 to 339 entries, enough for the sort to partition.
        const uint32_t count = round < 4 ? uint32_t(round + 1) : 40u + uint32_t(random() % 300);
        // Both zeros are there because they tie as distances but differ in the coarse byte; the
        // very large and very small values cover the ends of the exponent range.
        const float distances[] = {0.0f, -0.0f, -1.0f, 2.5f, -1e30f, 1e-30f};
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = table.Add(ComputeSortKey(0, int32_t(random() % 3) - 1), int16_t(2999 + random() % 3), distances[random() % 6],
                                             1 + random() % 3, (random() % 3) == 0 ? 0xFFFF : uint16_t(random() % 2), (random() % 4) == 0);
            // Taken after Add, since adding an entry can move the vector. The keys below are set
            // on the entry alone, which is where the orders read them.
            RenderQueueEntry& entry = table.entries[index];
            // Gives 0xFFFFFFFF, 0 or 1. The first is -1 when read as signed, so a packed key with
            // the wrong signedness would misplace it.
            entry.nodeBatchKey = uint32_t(random() % 3) - 1u;
            entry.sortTieBreak = uint16_t(random() % 2);
            entry.staticBatchFirstSubMesh = uint16_t(random() % 2);
            // Either 0 or the top bit, again to expose a signed comparison.
            entry.batchKey = uint32_t(random() % 2) << 31;
            // Slots decide just between different materials, which can make a circle. With all
            // else equal, take X (material 1, slot 1), Y (material 1, slot 0) and Z (material 2,
            // slot 0), X having the lower entry index than Y: X goes before Y by index, Y before Z
            // by material, and Z before X by slot.
            entry.materialIndex = mixedSlots ? uint16_t(random() % 2) : 0;
        }
        // Odd entries give two items. Their first pass has pass index 1 and their second pass
        // index 0, so the first-pass flag and the pass index pull in opposite directions. The
        // flags also keep two items of one entry from being equal, so an unstable sort has a
        // single right answer wherever the order is consistent.
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t pass = 0; pass < 1 + i % 2; ++pass)
                items.push_back(ForwardPassItem{nullptr, i, (pass == 0 ? kPassItemFirstPass : 0u) | (1 - pass) | (4u << kPassItemLightModeShift)});
        std::shuffle(items.begin(), items.end(), random);
        context = table.Context();
        context.coarseFrontToBack = (round & 2) != 0;
    }
};

// An ASSERT leaves this function but not its caller. The size is checked first, so the loop cannot
// run past the shorter list.
void ExpectSameItems(const std::vector<ForwardPassItem>& expected, const std::vector<ForwardPassItem>& actual, int round)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(expected[i].entryIndex, actual[i].entryIndex) << "round " << round << " at " << i;
        // The flags are compared too because two items may share an entry and differ just in their
        // pass.
        ASSERT_EQ(expected[i].flags, actual[i].flags) << "round " << round << " at " << i;
    }
}
} // namespace

TEST(RenderQueueSort, PackedForwardSortsMatchTheOrdersOnEveryTable)
{
    std::mt19937 random(11);
    for (int round = 0; round < 24; ++round)
    {
        RandomSortTable table(round, random);
        auto check = [&](auto less) {
            // Both sorts start from the same arrangement. With mixed slots the transparent result
            // depends on it, so the packed sort matches the reference just when it comes to the
            // same decisions along the way.
            std::vector<ForwardPassItem> packed = table.items, reference = table.items;
            SortForwardPassItems(packed.data(), uint32_t(packed.size()), less);
            // The plain introsort calls the comparison itself for each pair, which makes it the
            // measure for the packed sort.
            IntroSort(reference.data(), reference.data() + reference.size(), less);
            ExpectSameItems(reference, packed, round);
            // Items already in order stay as they are; one pair out of it
            // is still found. (Mixed material slots make the transparent
            // order depend on where the items start.)
            if ((round & 1) != 0)
                return;
            SortForwardPassItems(packed.data(), uint32_t(packed.size()), less);
            ExpectSameItems(reference, packed, round);
            // In round 0 the list has a single item, and the swap leaves it as it is.
            std::swap(packed.front(), packed.back());
            SortForwardPassItems(packed.data(), uint32_t(packed.size()), less);
            ExpectSameItems(reference, packed, round);
        };
        check(ForwardOpaquePassLess{table.context});
        check(ForwardTransparentPassLess{table.context});
    }
}

TEST(RenderQueueSort, TheSortJobGivesTheMainThreadOrder)
{
    // A job system that is already running is used and left running; one is created, and later
    // destroyed, just when there is none.
    const bool ownsJobs = GetJobSystem() == nullptr;
    if (ownsJobs)
        CreateJobSystem();
    std::mt19937 random(5);
    for (int round = 0; round < 12; ++round)
    {
        RandomSortTable table(round, random);
        for (bool opaque : {true, false})
        {
            // Both copies start in the same shuffled order, as the odd rounds need: their
            // transparent order depends on the start.
            std::vector<ForwardPassItem> expected = table.items, sorted = table.items;
            if (opaque)
                SortForwardPassItems(expected.data(), uint32_t(expected.size()), ForwardOpaquePassLess{table.context});
            else
                SortForwardPassItems(expected.data(), uint32_t(expected.size()), ForwardTransparentPassLess{table.context});
            ForwardPassSortJob job;
            // The job sorts in place through this pointer, so the vector must neither be resized
            // nor go away before the fence is synced.
            job.items = sorted.data();
            job.count = uint32_t(sorted.size());
            job.context = table.context;
            job.opaque = opaque;
            JobFence fence;
            ScheduleForwardPassSort(fence, job);
            // Even the single item of round 0 must be scheduled as a job and not be dealt with on
            // the spot.
            EXPECT_TRUE(fence.HasGroup());
            // The items may be read again just after this wait.
            SyncJobFence(fence);
            ExpectSameItems(expected, sorted, round);
        }
    }
    if (ownsJobs)
        DestroyJobSystem();
}

namespace
{
// One of two items, its entry and its node's keys copied into the entry.
struct SortSide
{
    // The defaults leave both sides equal, unbatched and on their first pass; the lines below
    // change what they need.
    RenderQueueEntry entry = {};
    ForwardPassItem item = {nullptr, 0, kPassItemFirstPass};
};
// Makes the first side the lesser by one line of an order (and only that
// line's keys), leaving the lines before it equal.
using SortLine = void (*)(SortSide& lesser, SortSide& greater);
struct NamedLine
{
    // Shown in the trace, so a failure names the line of the order that did not decide.
    const char* name;
    SortLine line;
};

// Material keys whose signed and unsigned orders disagree.
constexpr uint32_t kNegativeKey = 0x80000000u;

const SortLine kSortingWord = [](SortSide& l, SortSide& g) { l.entry.sortKey = 1, g.entry.sortKey = 2; };
// A negative queue is the smaller one: the comparison is signed. Read as unsigned 16 bits, -5
// would be 65531 and come last.
const SortLine kQueue = [](SortSide& l, SortSide& g) { l.entry.renderQueue = -5, g.entry.renderQueue = 2000; };
const SortLine kFirstPass = [](SortSide& l, SortSide& g) { l.item.flags |= kPassItemFirstPass, g.item.flags &= ~kPassItemFirstPass; };
const SortLine kOneBatched = [](SortSide& l, SortSide& g) { l.entry.staticBatchSubMeshCount = 1, g.entry.staticBatchSubMeshCount = 0; };
const SortLine kBatchedMaterial = [](SortSide& l, SortSide& g) {
    // The batched lines apply just when both sides are batched, so each of them sets both counts.
    // Between batched entries the material key compares as unsigned: 1 goes before 0x80000000.
    l.entry.staticBatchSubMeshCount = g.entry.staticBatchSubMeshCount = 1;
    l.entry.materialKey = 1, g.entry.materialKey = kNegativeKey;
};
const SortLine kBatchedKey = [](SortSide& l, SortSide& g) {
    l.entry.staticBatchSubMeshCount = g.entry.staticBatchSubMeshCount = 1;
    // The material keys are made equal again, since a later line applied before this one may have
    // set them apart.
    l.entry.materialKey = g.entry.materialKey = 1;
    // The static-batch key compares as signed: 0xFFFFFFFF is -1 and goes before 1.
    l.entry.nodeBatchKey = 0xFFFFFFFFu, g.entry.nodeBatchKey = 1;
};
const SortLine kBatchedFirstSubMesh = [](SortSide& l, SortSide& g) {
    l.entry.staticBatchSubMeshCount = g.entry.staticBatchSubMeshCount = 1;
    l.entry.materialKey = g.entry.materialKey = 1;
    l.entry.nodeBatchKey = g.entry.nodeBatchKey = 1;
    l.entry.staticBatchFirstSubMesh = 1, g.entry.staticBatchFirstSubMesh = 2;
};
// -1 and -256 differ in their coarse bytes (0xBF, 0xC3).
const SortLine kCoarse = [](SortSide& l, SortSide& g) { l.entry.distanceKey = -1.0f, g.entry.distanceKey = -256.0f; };
// +0 and -0 are one distance with two coarse bytes.
const SortLine kCoarseOnly = [](SortSide& l, SortSide& g) { l.entry.distanceKey = 0.0f, g.entry.distanceKey = -0.0f; };
// A static lightmap 3 with no dynamic one, against no lightmap at all.
const SortLine kLightmaps = [](SortSide& l, SortSide& g) { l.entry.lightmapWord = 0xFFFF0003u, g.entry.lightmapWord = 0xFFFFFFFFu; };
// Signed here, the reverse of the batched material line: the same two keys, 0x80000000 and 1, come
// out the other way round.
const SortLine kMaterial = [](SortSide& l, SortSide& g) { l.entry.materialKey = kNegativeKey, g.entry.materialKey = 1; };
// The pass index is the low byte of the flags; the bits above it are kept so that the first-pass
// line stays as it was.
const SortLine kPassIndex = [](SortSide& l, SortSide& g) { l.item.flags &= ~0xFFu, g.item.flags = (g.item.flags & ~0xFFu) | 1; };
// The larger batch key goes first.
const SortLine kBatchKeyDown = [](SortSide& l, SortSide& g) { l.entry.batchKey = 2, g.entry.batchKey = 1; };
// One coarse byte (0xBF): only the distance itself tells them apart.
const SortLine kNearerFirst = [](SortSide& l, SortSide& g) { l.entry.distanceKey = -1.0f, g.entry.distanceKey = -1.5f; };
const SortLine kFartherFirst = [](SortSide& l, SortSide& g) { l.entry.distanceKey = -9.0f, g.entry.distanceKey = -4.0f; };
const SortLine kTieBreakDown = [](SortSide& l, SortSide& g) { l.entry.sortTieBreak = 2, g.entry.sortTieBreak = 1; };
const SortLine kTieBreakUp = [](SortSide& l, SortSide& g) { l.entry.sortTieBreak = 1, g.entry.sortTieBreak = 2; };
// The slot decides only between different materials: the later material
// line would order these the other way.
const SortLine kSlot = [](SortSide& l, SortSide& g) {
    // With slots 0 and 1 the slot line puts the left side first, while materials 5 and 3 would put
    // it last.
    l.entry.materialIndex = 0, g.entry.materialIndex = 1;
    l.entry.materialKey = 5, g.entry.materialKey = 3;
};
// The lesser is the first entry: nothing to set.
const SortLine kEntryIndex = [](SortSide&, SortSide&) {};

// Case by case for each line of an order: the line makes the first item
// the lesser while every later line would make it the greater, so the
// order (and the sort that applies it) must stop at that line.
template<class Less, class Check>
void CheckLines(const std::vector<NamedLine>& lines, bool coarse, Check&& check)
{
    for (size_t k = 0; k < lines.size(); ++k)
    {
        SCOPED_TRACE(std::string(lines[k].name) + (coarse ? " (coarse)" : ""));
        SortSide a, b;
        for (SortSide* side : {&a, &b})
        {
            // Common ground for both sides: equal keys, no lightmap and no static batch, so a line
            // that is not applied cannot decide.
            side->entry.renderQueue = 2000;
            side->entry.distanceKey = -4.0f;
            side->entry.materialKey = 1;
            side->entry.lightmapWord = 0xFFFFFFFFu;
        }
        // Goes from the last line down to k + 1, so that where two lines write the same field the
        // one nearer to k has the final say. The index is tested before it is decremented, so the
        // unsigned counter does not wrap, and for the last line the loop does not run.
        for (size_t j = lines.size(); j-- > k + 1;)
            lines[j].line(b, a);
        // Comes after the later lines, so its own keys win over theirs.
        lines[k].line(a, b);
        // Index 0 marks the side that must come first; the checks recognise it by that after
        // sorting.
        a.entry.nodeIndex = a.item.entryIndex = 0;
        b.entry.nodeIndex = b.item.entryIndex = 1;
        check(a, b);
    }
}

template<class Less>
void CheckForwardOrder(const std::vector<NamedLine>& lines, bool coarse)
{
    CheckLines<Less>(lines, coarse, [&](const SortSide& a, const SortSide& b) {
        // Empty nodes will do, because the orders read their keys from the entries.
        const RenderNode nodes[2] = {};
        const RenderQueueEntry entries[2] = {a.entry, b.entry};
        const Less less{RenderQueueSortContext{entries, nodes, coarse}};
        EXPECT_TRUE(less(a.item, b.item));
        // The reverse must be false as well, or two sides that each count as less than the other
        // would pass.
        EXPECT_FALSE(less(b.item, a.item));
        // Starts in the wrong order, so that a sort which does nothing fails.
        ForwardPassItem items[2] = {b.item, a.item};
        SortForwardPassItems(items, 2, less);
        EXPECT_EQ(0u, items[0].entryIndex);
    });
}

template<class Less>
void CheckEntryOrder(const std::vector<NamedLine>& lines, bool coarse)
{
    CheckLines<Less>(lines, coarse, [&](const SortSide& a, const SortSide& b) {
        const RenderNode nodes[2] = {};
        // These orders compare the entries handed to them, so the context needs no entry array.
        const Less less{RenderQueueSortContext{nullptr, nodes, coarse}};
        EXPECT_TRUE(less(a.entry, b.entry));
        EXPECT_FALSE(less(b.entry, a.entry));
        RenderQueueEntry entries[2] = {b.entry, a.entry};
        SortRenderQueueEntries(entries, 2, less);
        EXPECT_EQ(0u, entries[0].nodeIndex);
    });
}
} // namespace

TEST(RenderQueueSort, EachLineOfTheForwardOpaqueOrderDecidesBeforeTheLinesAfterIt)
{
    for (bool coarse : {false, true})
    {
        std::vector<NamedLine> lines = {{"sorting word", kSortingWord}, {"render queue", kQueue}, {"first pass", kFirstPass},
                                        {"one statically batched", kOneBatched}, {"batched material key", kBatchedMaterial},
                                        {"batched static-batch key", kBatchedKey}, {"batched first sub-mesh", kBatchedFirstSubMesh}};
        // The coarse line exists just in coarse mode. It sits behind the batched lines and before
        // the lightmaps, so it has to be inserted in the middle and cannot be appended.
        if (coarse)
            lines.push_back({"coarse distance", kCoarse});
        const std::vector<NamedLine> rest = {{"lightmap word", kLightmaps}, {"material key", kMaterial}, {"pass index", kPassIndex},
                                             {"batch key", kBatchKeyDown}, {"distance", kNearerFirst}, {"tie-break", kTieBreakDown},
                                             {"entry index", kEntryIndex}};
        lines.insert(lines.end(), rest.begin(), rest.end());
        CheckForwardOrder<ForwardOpaquePassLess>(lines, coarse);
    }
}

TEST(RenderQueueSort, EachLineOfTheForwardTransparentOrderDecidesBeforeTheLinesAfterIt)
{
    for (bool coarse : {false, true})
    {
        std::vector<NamedLine> lines = {{"sorting word", kSortingWord},
                                        {"render queue", kQueue},
                                        {"distance", kFartherFirst},
                                        {"tie-break", kTieBreakUp},
                                        {"material slot", kSlot},
                                        {"first pass", kFirstPass},
                                        {"one statically batched", kOneBatched},
                                        {"batched material key", kBatchedMaterial},
                                        {"batched static-batch key", kBatchedKey},
                                        {"batched first sub-mesh", kBatchedFirstSubMesh}};
        if (coarse)
            lines.push_back({"coarse distance", kCoarseOnly});
        const std::vector<NamedLine> rest = {{"lightmap word", kLightmaps}, {"material key", kMaterial}, {"pass index", kPassIndex},
                                             {"entry index", kEntryIndex}};
        lines.insert(lines.end(), rest.begin(), rest.end());
        CheckForwardOrder<ForwardTransparentPassLess>(lines, coarse);
    }
}

TEST(RenderQueueSort, EachLineOfTheDeferredAndPrepassOrdersDecidesBeforeTheLinesAfterIt)
{
    for (bool coarse : {false, true})
    {
        // Whole entries are sorted here, not passes, so the first-pass and pass-index lines have
        // no place in the list.
        std::vector<NamedLine> lines = {{"sorting word", kSortingWord}, {"render queue", kQueue}, {"one statically batched", kOneBatched},
                                        {"batched material key", kBatchedMaterial}, {"batched static-batch key", kBatchedKey},
                                        {"batched first sub-mesh", kBatchedFirstSubMesh}};
        if (coarse)
            lines.push_back({"coarse distance", kCoarse});
        const std::vector<NamedLine> rest = {{"lightmap word", kLightmaps}, {"material key", kMaterial}, {"batch key", kBatchKeyDown},
                                             {"distance", kNearerFirst}};
        lines.insert(lines.end(), rest.begin(), rest.end());
        CheckEntryOrder<DeferredNodeLess>(lines, coarse);
        // The deferred order has no tie-break line, so it is added after the deferred check and
        // before the prepass one.
        lines.push_back({"tie-break", kTieBreakDown});
        CheckEntryOrder<PrepassNodeLess>(lines, coarse);
    }
}

namespace
{
// The outer list holds one element per sub-shader, the inner one its tag pairs. The caller owns
// the returned shader and must destroy it.
Shader* MakeTaggedShader(const char* name, std::vector<std::vector<std::pair<const char*, const char*>>> subShaderTags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    for (const auto& tags : subShaderTags)
    {
        SerializedSubShader subShader;
        // Each sub-shader gets a usable pass; the test asserts that the shaders did not fall back
        // to the default one.
        subShader.m_Passes.push_back(lumicode_test::UsableSerializedPass());
        for (const auto& [tag, value] : tags)
            subShader.m_Tags.tags.Set(Lumicode::GetShaderTagID(tag), Lumicode::GetShaderTagID(value));
        parsed.m_SubShaders.push_back(subShader);
    }
    // The parsed form has to be filled in before this call, which readies the shader for use.
    shader->AwakeAfterLoad(0);
    return shader;
}
} // namespace

// A replacement sub-shader whose queue is transparent moves an opaque
// object's slot to the transparent list; a slot whose material names its own
// queue keeps it, and a slot the replacement has no match for is left out.
TEST_F(EntryFixture, AReplacementsQueueDecidesTheListUnlessTheMaterialNamesOne)
{
    // The caps are set before any shader is made and stay in force until the test ends.
    lumicode_test::ScopedCaps caps;
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    Shader* object = MakeTaggedShader("Test/Object", {{{"RenderType", "Opaque"}}});
    Shader* unmatched = MakeTaggedShader("Test/Unmatched", {{{"RenderType", "Tree"}}});
    // The Grass sub-shader comes first and matches nothing, so a match must give sub-shader index
    // 1 and not the default of the first.
    Shader* replacement = MakeTaggedShader("Test/Replacement", {{{"RenderType", "Grass"}}, {{"RenderType", "Opaque"}, {"Queue", "Transparent"}}});
    ASSERT_FALSE(object->IsOnDefaultRuntimeShader());
    ASSERT_FALSE(replacement->IsOnDefaultRuntimeShader());
    // Slot 0 takes its queue from the shader, slot 1 names 2000 itself, and slot 2 has a shader
    // whose tag value the replacement lacks.
    RenderNode& node = AddNode(Vector3f(0, 0, 5), {-1, 2000, -1});
    static_cast<SharedMaterialData*>(node.materials[0].sharedMaterialData)->shader = object;
    static_cast<SharedMaterialData*>(node.materials[1].sharedMaterialData)->shader = object;
    static_cast<SharedMaterialData*>(node.materials[2].sharedMaterialData)->shader = unmatched;
    // Slot 0's material was changed after AddNode, so the node's own copy is renewed.
    MirrorFirstRenderNodeMaterial(node);

    // Without a replacement no shader here names a queue, so slots 0 and 2 fall back to 2000 and
    // all three are opaque.
    RenderLoopContext& plain = Build();
    EXPECT_EQ(0u, plain.transparent.size());
    EXPECT_EQ(3u, plain.opaque.size());

    RenderLoopCameraState camera;
    camera.replacementShader = replacement;
    camera.replacementTag = Lumicode::GetShaderTagID("RenderType");
    RenderLoopContext& replaced = Build(camera);
    ASSERT_EQ(1u, replaced.transparent.size());
    // The replacement's Transparent queue is 3000, so slot 0 moves to the other list.
    EXPECT_EQ(3000, replaced.transparent[0].renderQueue);
    EXPECT_EQ(0u, replaced.transparent[0].materialIndex);
    EXPECT_EQ(1, replaced.transparent[0].subShaderIndex);
    EXPECT_EQ(replacement, replaced.transparent[0].shader);
    ASSERT_EQ(1u, replaced.opaque.size());
    EXPECT_EQ(2000, replaced.opaque[0].renderQueue);
    EXPECT_EQ(1u, replaced.opaque[0].materialIndex);
    // The fixture does not own these shaders. They are destroyed after the last check that reads
    // the entries naming them.
    DestroyObjectChecked(object);
    DestroyObjectChecked(unmatched);
    DestroyObjectChecked(replacement);
}
