// The controller constant's stored form: stream sizes of its records, the
// round trip through every reader, what older layouts convert to, and the
// checks a read constant passes before anything evaluates it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

using namespace vantim;

namespace
{
// Serializes the record inside an allocator scope of its own, so a caller needs none open. The
// bytes come back by value and outlive the local allocator.
template<class T>
Bytes WriteRecord(T& record)
{
    memory::ChainedAllocator allocator;
    BlobAllocatorScope scope(&allocator);
    return WriteValue(record);
}
} // namespace

// Pins the byte count of nearly empty records, so a field added to, dropped from or resized in the
// stored form shows up as a changed number. The array case adds up as 24 bytes for six counts, 12
// for the position, and 4 for the one bool with its padding: 40.
TEST(ControllerConstantStream, RecordsHaveTheirStoredSizes)
{
    memory::ChainedAllocator allocator;
    // Stays open for the whole body, because the lambdas in the table write their records only
    // when the loop calls them.
    BlobAllocatorScope scope(&allocator);
    LayerConstant layer;
    TransitionConstant transition;
    ConditionConstant condition;
    BlendTreeNodeConstant node;
    ValueArray values;
    ASSERT_TRUE(values.m_PositionValues.Allocate(allocator, 1));
    ASSERT_TRUE(values.m_BoolValues.Allocate(allocator, 1));
    SkeletonMask mask;
    // The lambdas capture the records by reference, so they see the two arrays allocated above and
    // must run before this function returns.
    const std::pair<const char*, std::function<Bytes()>> cases[] = {
        {"layer with an empty mask", [&] { return WriteValue(layer); }},
        {"transition without conditions", [&] { return WriteValue(transition); }},
        {"condition", [&] { return WriteValue(condition); }},
        {"leaf node, empty data", [&] { return WriteValue(node); }},
        {"one position and one bool", [&] { return WriteValue(values); }},
        {"empty skeleton mask", [&] { return WriteValue(mask); }},
    };
    // Matched to the cases by position only. The loop runs over the length of the cases, so a new
    // case needs its size at the same place here, or the loop reads past the end.
    const size_t sizes[] = {40, 44, 16, 64, 40, 4};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sizes[i], cases[i].second().size()) << cases[i].first;

    // The node writes its three empty data records, the direct one padded.
    const Bytes nodeBytes = WriteValue(node);
    // The word at 4 holds all bits set in a fresh node, not zero, so a reader that filled it with
    // zeros would change the node.
    EXPECT_EQ(0xFFFFFFFFu, ReadU32(nodeBytes, 4));
    // Covers the eight words at 12, 16 and so on up to 40, which makes 32 bytes for the three
    // empty data records.
    for (size_t at = 12; at < 44; at += 4)
        EXPECT_EQ(0u, ReadU32(nodeBytes, at)) << at;
    EXPECT_EQ(0xFFFFFFFFu, ReadU32(nodeBytes, 48)) << "clip of a fresh node";
}

// Writes the built controller once, then reads it back in stored order and in swapped order. Both
// reads must consume the whole stream, write the same bytes again and pass validation.
TEST(ControllerConstantStream, AControllerRoundTripsThroughEveryReader)
{
    TestController source;
    source.Build();
    const Bytes bytes = WriteRecord(*source.constant);

    for (bool swap : {false, true})
    {
        // A fresh copy for each pass, since the swap works in place and the original bytes are
        // still needed for the comparisons.
        Bytes stored = bytes;
        if (swap)
        {
            // A default record is enough to describe the layout: the tree gives the types, while
            // the element counts come from the stream being swapped.
            ControllerConstant layout;
            const TypeTree tree = BuildTypeTree(layout, "ControllerConstant");
            // The end position must equal the stream size. A smaller one would mean the tree
            // leaves trailing bytes in the old order.
            ASSERT_EQ(bytes.size(), SwapStoredValuesOf(tree, stored));
        }
        // Declared before the record is made and alive until the end of the pass, because the
        // record and the arrays it points to are used down to the last check.
        memory::ChainedAllocator allocator;
        ControllerConstant* read = NewBlobRecord<ControllerConstant>(allocator);
        {
            // Limited to the read. The inner block closes this scope before WriteRecord opens one
            // on a different allocator.
            BlobAllocatorScope scope(&allocator);
            const size_t end = swap ? ReadValueWith<SwappedBinaryReadTransfer>(stored, *read) : ReadValueWith<BinaryReadTransfer>(stored, *read);
            EXPECT_EQ(bytes.size(), end);
        }
        // Comparing the rewritten bytes covers every stored field at once, padding included. The
        // checks further down pick out single values, which would also catch a field that is
        // written and read wrongly in the same way.
        EXPECT_EQ(bytes, WriteRecord(*read)) << "swapped " << swap;
        std::string reason;
        // The 3 is the number of clips the controller may play. The tree uses clips 0, 1 and 2, so
        // 3 is the smallest count that passes.
        EXPECT_TRUE(ValidateControllerConstant(*read, 3, reason)) << reason;
        const StateMachineConstant& machine = *read->m_StateMachineArray[0];
        const TransitionConstant& toThrust = *machine.m_StateConstantArray[0]->m_TransitionConstantArray[0];
        EXPECT_EQ(1u, toThrust.m_DestinationState);
        EXPECT_EQ(0.25f, toThrust.m_TransitionDuration);
        EXPECT_EQ(kConditionIf, toThrust.m_ConditionConstantArray[0]->m_ConditionMode);
        // Child slot i holds node i + 1, because node 0 is the root, so slot 1 must read back as
        // 2.
        EXPECT_EQ(2u, machine.m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1]);
        EXPECT_EQ(0.5f, read->m_LayerArray[0]->m_DefaultWeight);
        EXPECT_TRUE(read->m_DefaultValues->m_BoolValues[0]);
    }
}

TEST(ControllerConstantStream, ANullRootWritesAnEmptyConstant)
{
    ControllerConstant empty;
    // The expected 36 bytes are nine words of four bytes: 2 + 1 + 6. The stream carries no marker
    // for a missing record, only zero counts.
    const Bytes bytes = WriteRecord(empty);
    // Two zero counts, an empty parameter table, six empty value arrays.
    EXPECT_EQ(Bytes(36, 0), bytes);
    memory::ChainedAllocator allocator;
    ControllerConstant* read = NewBlobRecord<ControllerConstant>(allocator);
    {
        BlobAllocatorScope scope(&allocator);
        ReadValueWith<BinaryReadTransfer>(bytes, *read);
    }
    EXPECT_EQ(0u, read->GetLayerCount());
    // A zero count leaves the array pointer null instead of pointing at an empty block, so code
    // must go by the count before it touches the data.
    EXPECT_TRUE(read->m_LayerArray.data.IsNull());
}

// Plants a byte other than 0 or 1 in the stream and expects the reader to normalise it, since a
// C++ bool holding another bit pattern is undefined behaviour when used.
TEST(ControllerConstantStream, BooleansReadAsZeroOrOne)
{
    memory::ChainedAllocator allocator;
    BlobAllocatorScope scope(&allocator);
    ValueArray values;
    ASSERT_TRUE(values.m_BoolValues.Allocate(allocator, 2));
    Bytes bytes = WriteValue(values);
    // The bools are the last of the six arrays. Their count sits at 6 * 4 - 4 = 20, and the
    // further 4 steps over it to the first bool at byte 24.
    bytes[6 * 4 - 4 + 4] = 7;
    ValueArray read;
    ReadValueWith<BinaryReadTransfer>(bytes, read);
    ASSERT_EQ(2u, read.m_BoolValues.count);
    // Looks at the raw byte. Compared as a bool, a stored 7 could pass for true and hide that it
    // was never turned into 1.
    EXPECT_EQ(1, reinterpret_cast<const uint8_t*>(read.m_BoolValues.begin())[0]);
}

namespace
{
// Older layouts, each storing only what the case needs.
struct OldTransition
{
    uint32_t destination = 4;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(destination, "m_DestinationState");
    }
};

struct OldCondition
{
    uint32_t eventID = 9;
    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(eventID, "m_EventID");
    }
};

struct OldLayer
{
    float weight = 0.5f;
    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "m_DefaultWeight");
    }
};

struct OldValue
{
    uint32_t id = 3;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
    }
};

struct OldValues
{
    // The elements are stored inline, not through pointers, so conversion has to step by the old
    // element size of one word while filling larger new elements.
    OffsetArray<OldValue> values;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "m_ValueArray");
    }
};

// A node of version 1, which keeps the thresholds on the node itself. The current node holds them
// in its 1D data record.
struct OldNode
{
    uint32_t clip = kNoClip;
    OffsetArray<float> thresholds;
    bool withThresholds = true;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_ClipID");
        transfer.Transfer(thresholds, "m_ChildThresholdArray");
    }
};

struct OldTree
{
    OffsetArray<OffsetPtr<OldNode>> nodes;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nodes, "m_NodeArray");
    }
};

struct OldState
{
    // A member and not a constant, so one struct can pose as state version 1, 2 or 3 with the same
    // fields. Transfer passes it on before any field.
    int version = 1;
    OffsetArray<OffsetPtr<OldTree>> trees;
    OffsetArray<LeafInfoConstant> leafInfos;
    // Stored under the name m_ID, which the current state reads as m_PathID.
    uint32_t path = 77;
    float cycleOffset = 0.25f;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(trees, "m_BlendTreeConstantArray");
        transfer.Transfer(path, "m_ID");
        transfer.Transfer(cycleOffset, "m_CycleOffset");
        transfer.Transfer(leafInfos, "m_LeafInfoArray");
    }
};

struct OldController
{
    // Stored as m_HumanLayerArray. The conversion must find it under that name and fill
    // m_LayerArray.
    OffsetArray<OffsetPtr<OldLayer>> layers;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(layers, "m_HumanLayerArray");
    }
};

// Writes the old record, describes it with a type tree and reads it into the new type through that
// tree. What the new record allocates lands in the caller's allocator, which must therefore
// outlive it.
template<class Old, class New>
void Convert(Old& old, New& converted, memory::ChainedAllocator& allocator)
{
    BlobAllocatorScope scope(&allocator);
    // Built from the instance itself, because OldState takes its version from a member. The root
    // is given the new type's name, the same one ConvertValue is asked for.
    const TypeTree tree = BuildTypeTree(old, New::GetTypeString());
    ConvertValue(WriteValue(old), tree, converted, New::GetTypeString());
}
} // namespace

TEST(ControllerConstantConversion, MissingFieldsKeepTheirInitialValues)
{
    memory::ChainedAllocator allocator;
    {
        OldTransition old;
        TransitionConstant converted;
        Convert(old, converted, allocator);
        EXPECT_EQ(4u, converted.m_DestinationState);
        // Nothing in the old stream sets this, so 0.9 can only come from the initial value of the
        // new record. Changing that default changes what older data converts to.
        EXPECT_EQ(0.9f, converted.m_ExitTime);
        EXPECT_TRUE(converted.m_OrderedInterruption);
    }
    {
        OldCondition old;
        ConditionConstant converted;
        Convert(old, converted, allocator);
        EXPECT_EQ(9u, converted.m_EventID);
        EXPECT_EQ(kConditionIf, converted.m_ConditionMode);
    }
    {
        OldLayer old;
        LayerConstant converted;
        Convert(old, converted, allocator);
        EXPECT_EQ(0.5f, converted.m_DefaultWeight);
        EXPECT_TRUE(converted.m_IKPass);
    }
    {
        OldValues old;
        ASSERT_TRUE(old.values.Allocate(allocator, 2));
        ValueArrayConstant converted;
        Convert(old, converted, allocator);
        ASSERT_EQ(2u, converted.m_ValueArray.count);
        // Element 1 is checked, not element 0, because it also shows that the old stride was
        // followed. The 3 is the member's own default, which Allocate gave to each old element.
        EXPECT_EQ(3u, converted.m_ValueArray[1].m_ID);
        // Elements made during conversion start from their initial values too, so a type that was
        // never stored stays kLastType and does not become 0.
        EXPECT_EQ(uint32_t(kLastType), converted.m_ValueArray[1].m_Type);
    }
    {
        OldController old;
        ASSERT_TRUE(old.layers.Allocate(allocator, 1));
        old.layers[0] = NewBlobRecord<OldLayer>(allocator);
        ControllerConstant converted;
        Convert(old, converted, allocator);
        ASSERT_EQ(1u, converted.GetLayerCount()) << "the layers stored under their older name";
        EXPECT_EQ(0.5f, converted.m_LayerArray[0]->m_DefaultWeight);
    }
}

TEST(ControllerConstantConversion, OldStatesAndNodesAreUpgraded)
{
    memory::ChainedAllocator allocator;
    // Clip IDs far above any index used here, so a clip that was remapped cannot be mistaken for
    // one that was left alone.
    constexpr uint32_t A = 1000, B = 1001, C = 1002, D = 1003;
    // Uses EXPECT_TRUE throughout, since the fatal ASSERT macros return without a value and so do
    // not compile in a lambda that returns a pointer.
    auto makeState = [&](int version) {
        OldState* old = NewBlobRecord<OldState>(allocator);
        old->version = version;
        EXPECT_TRUE(old->trees.Allocate(allocator, 1));
        old->trees[0] = NewBlobRecord<OldTree>(allocator);
        EXPECT_TRUE(old->trees[0]->nodes.Allocate(allocator, 4));
        const uint32_t clips[] = {B, C, D, A};
        for (uint32_t i = 0; i < 4; ++i)
        {
            old->trees[0]->nodes[i] = NewBlobRecord<OldNode>(allocator);
            old->trees[0]->nodes[i]->clip = clips[i];
        }
        EXPECT_TRUE(old->trees[0]->nodes[0]->thresholds.Allocate(allocator, 3));
        // Only the last threshold is set, so finding 0.75 at index 2 shows that the whole array
        // was carried over and in order.
        old->trees[0]->nodes[0]->thresholds[2] = 0.75f;
        EXPECT_TRUE(old->leafInfos.Allocate(allocator, 2));
        EXPECT_TRUE(old->leafInfos[0].m_IDArray.Allocate(allocator, 2));
        old->leafInfos[0].m_IDArray[0] = A;
        old->leafInfos[0].m_IDArray[1] = B;
        EXPECT_TRUE(old->leafInfos[1].m_IDArray.Allocate(allocator, 1));
        old->leafInfos[1].m_IDArray[0] = C;
        // A clip's new index is its position in a leaf info's list plus that info's offset. A and
        // B become 0 and 1, and C becomes 2 + 0 = 2. D is in no list and keeps its ID of 1003.
        old->leafInfos[1].m_IndexOffset = 2;
        return old;
    };

    struct Case
    {
        int version;
        float cycleOffset;
        uint32_t clips[4];
    };
    // Version 1 drops the cycle offset; up to version 2 leaf infos remap the clips.
    const Case cases[] = {{1, 0.0f, {1, 2, D, 0}}, {2, 0.25f, {1, 2, D, 0}}, {3, 0.25f, {B, C, D, A}}};
    for (const Case& c : cases)
    {
        OldState* old = makeState(c.version);
        StateConstant converted;
        Convert(*old, converted, allocator);
        EXPECT_EQ(77u, converted.m_PathID) << "the path stored under its older name";
        EXPECT_EQ(c.cycleOffset, converted.m_CycleOffset) << c.version;
        ASSERT_EQ(1u, converted.m_BlendTreeConstantArray.count);
        const BlendTreeConstant& tree = *converted.m_BlendTreeConstantArray[0];
        ASSERT_EQ(4u, tree.m_NodeArray.count);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(c.clips[i], tree.m_NodeArray[i]->m_ClipID) << "version " << c.version << " node " << i;
        // The node-level thresholds of version 1 move into the 1D data.
        const Blend1dDataConstant* data = tree.m_NodeArray[0]->m_Blend1dData.Get();
        // Holds for all three cases: the nodes carry version 1 of their own, so their thresholds
        // move whatever the version of the state around them.
        ASSERT_NE(nullptr, data);
        ASSERT_EQ(3u, data->m_ChildThresholdArray.count);
        EXPECT_EQ(0.75f, data->m_ChildThresholdArray[2]);
    }
}

// Breaks one thing per case in a valid controller and expects validation to fail with a reason
// that names it. The first case breaks nothing and proves the starting point valid, without which
// the failures would mean little.
TEST(ControllerConstantValidation, EveryIndexIsCheckedAgainstWhatItNames)
{
    struct Case
    {
        const char* what;
        std::function<void(TestController&)> damage;
        // A part of the expected message, not all of it. An empty string marks a case that must
        // pass.
        const char* reason;
    };
    // Each damaged index is mostly the first one past the end, such as clip 3 of 3 or state 2 of
    // 2, which pins the bound exactly. The threshold case shortens the count to 2 while the node
    // keeps three children.
    const Case cases[] = {
        {"nothing", [](TestController&) {}, ""},
        {"layer state machine", [](TestController& c) { c.constant->m_LayerArray[0]->m_StateMachineIndex = 1; }, "layer 0 runs state machine 1 of 1"},
        {"motion set", [](TestController& c) { c.constant->m_LayerArray[0]->m_StateMachineMotionSetIndex = 1; }, "motion set 1 of 1"},
        {"default state", [](TestController& c) { c.Machine().m_DefaultState = 2; }, "starts in state 2 of 2"},
        {"destination", [](TestController& c) { c.Machine().m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 5; }, "leads to 5"},
        {"selector destination", [](TestController& c) { c.Machine().m_AnyStateTransitionConstantArray[0]->m_DestinationState = 30001; }, "leads to 30001"},
        {"blend tree index", [](TestController& c) { c.Machine().m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 1; }, "plays blend tree 1 of 1"},
        {"clip", [](TestController& c) { c.Tree().m_NodeArray[3]->m_ClipID = 3; }, "plays clip 3 of 3"},
        {"child before parent", [](TestController& c) { c.Tree().m_NodeArray[0]->m_ChildIndices[0] = 0; }, "node 0 has child 0"},
        {"child out of range", [](TestController& c) { c.Tree().m_NodeArray[0]->m_ChildIndices[2] = 9; }, "has child 9 of 4"},
        {"thresholds", [](TestController& c) { c.Tree().m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray.count = 2; }, "no threshold per child"},
        {"parameter index", [](TestController& c) { c.constant->m_Values->m_ValueArray[0].m_Index = 1; }, "index 1 in a group of 1"},
        {"parameter type", [](TestController& c) { c.constant->m_Values->m_ValueArray[0].m_Type = 5; }, "unknown type"},
        {"default count", [](TestController& c) { c.constant->m_DefaultValues->m_BoolValues.count = 0; }, "default values do not match"},
        {"selector cycle", [](TestController& c) { c.AddSelectorLoop(); }, "leads back to itself"},
        {"speed", [](TestController& c) { c.Machine().m_StateConstantArray[0]->m_Speed = NAN; }, "speed or cycle offset that is not finite"},
        {"threshold", [](TestController& c) { c.Tree().m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1] = INFINITY; }, "blend threshold that is not finite"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that the damage of one does not reach the next.
        TestController controller;
        controller.Build();
        c.damage(controller);
        std::string reason;
        const bool valid = ValidateControllerConstant(*controller.constant, 3, reason);
        EXPECT_EQ(c.reason[0] == '\0', valid) << c.what;
        // Finding an empty string succeeds in any text, so this line checks nothing for the valid
        // case and the one above decides it.
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << c.what << ": " << reason;
    }
}

TEST(ControllerConstantValidation, TwoDimensionalPairArraysAreNByN)
{
    TestController controller;
    controller.Build();
    memory::ChainedAllocator& allocator = controller.allocator;
    BlendTreeNodeConstant& root = *controller.Tree().m_NodeArray[0];
    // The root keeps its three children and gains 2D data, so the arrays below are sized for n =
    // 3.
    root.m_BlendType = kBlend2dFreeformCartesian;
    Blend2dDataConstant* data = NewBlobRecord<Blend2dDataConstant>(allocator);
    root.m_Blend2dData = data;
    ASSERT_TRUE(data->m_ChildPositionArray.Allocate(allocator, 3));
    ASSERT_TRUE(data->m_ChildPairVectorArray.Allocate(allocator, 9));
    std::string reason;
    // Passes with 3 positions and 3 * 3 = 9 pair vectors while the magnitude and neighbour arrays
    // are still empty: those are accepted when absent and checked once they hold something.
    EXPECT_TRUE(ValidateControllerConstant(*controller.constant, 3, reason)) << reason;
    ASSERT_TRUE(data->m_ChildPairAvgMagInvArray.Allocate(allocator, 8));
    EXPECT_FALSE(ValidateControllerConstant(*controller.constant, 3, reason));
    // Restores the right size of 9 first, so that the next failure can only come from the
    // neighbour list.
    ASSERT_TRUE(data->m_ChildPairAvgMagInvArray.Allocate(allocator, 9));
    ASSERT_TRUE(data->m_ChildNeighborListArray.Allocate(allocator, 3));
    ASSERT_TRUE(data->m_ChildNeighborListArray[1].m_NeighborArray.Allocate(allocator, 1));
    // Neighbours are child positions from 0 to 2, so 3 is the first value out of range.
    data->m_ChildNeighborListArray[1].m_NeighborArray[0] = 3;
    EXPECT_FALSE(ValidateControllerConstant(*controller.constant, 3, reason));
    EXPECT_NE(std::string::npos, reason.find("neighbour 3 of 3")) << reason;
}
