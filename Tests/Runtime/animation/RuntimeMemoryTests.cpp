// The Vantim runtime memories and their blob copies, the value-array
// operations (building, finding, copying, the blend steps) and the port and
// human trait names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/animation/vantim/PortNames.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"

using namespace vantim;

namespace
{
// Signed distance in bytes from base to at. Both pointers must lie in the same block for the
// result to mean anything.
ptrdiff_t OffsetIn(const void* base, const void* at)
{
    return static_cast<const char*>(at) - static_cast<const char*>(base);
}

// Values of every kind: two positions, a rotation, a scale, two floats, two integers, a bool.
struct Values
{
    // The constructor makes every record below from this one allocator. The struct has no
    // destructor that hands them back one by one.
    memory::ChainedAllocator allocator;
    ValueArrayConstant* constant = nullptr;
    ValueArray* a = nullptr;
    ValueArray* b = nullptr;
    ValueArray* out = nullptr;
    ValueArrayMask* all = nullptr;
    ValueArrayMask* written = nullptr;
    ValueArrayWeight* sums = nullptr;

    Values()
    {
        constant = NewBlobRecord<ValueArrayConstant>(allocator);
        const uint32_t types[] = {kPositionType, kPositionType, kQuaternionType, kScaleType, kFloatType, kFloatType, kIntType, kIntType, kBoolType};
        constant->m_ValueArray.Allocate(allocator, 9);
        // Counters indexed by the type constant itself, so a type used here must be below 11. Each
        // kind numbers its own values from 0: the two positions get 0 and 1, the rotation gets 0
        // again, and the second float gets 1.
        uint32_t next[11] = {};
        for (uint32_t i = 0; i < 9; ++i)
            constant->m_ValueArray[i] = ValueConstant{100 + i, types[i], next[types[i]]++};
        // The arrays, masks and weights are all shaped by the constant, so its nine entries must
        // be filled before this point.
        a = CreateValueArray(*constant, allocator);
        b = CreateValueArray(*constant, allocator);
        out = CreateValueArray(*constant, allocator);
        all = CreateValueArrayMask(*constant, allocator);
        written = CreateValueArrayMask(*constant, allocator);
        sums = CreateValueArrayWeight(*constant, allocator);
        // Selects all values for the blend tests. The mask named written stays as it was created,
        // and each test sets or clears it as it needs.
        SetValueArrayMask(*all, true);
    }
};
} // namespace

TEST(VantimMemory, RecordsHaveTheirSizesAndStartAsTheyShould)
{
    EXPECT_EQ(176u, sizeof(AvatarMemory));
    EXPECT_EQ(48u, sizeof(ControllerMemory));
    EXPECT_EQ(96u, sizeof(StateMachineMemory));
    EXPECT_EQ(96u, sizeof(ValueArray));

    memory::ChainedAllocator allocator;
    AvatarMemory* avatar = CreateAvatarMemory(allocator);
    ASSERT_NE(nullptr, avatar);
    EXPECT_EQ(1.0f, avatar->m_LeftFootX.q.w);
    EXPECT_EQ(1.0f, avatar->m_RightFootX.s.unused);
    EXPECT_EQ(0.5f, avatar->m_PivotWeight);
    EXPECT_TRUE(avatar->m_FirstEval);
    // Null and zero mean there is no block to reuse yet. The copy fills in both.
    void* block = nullptr;
    uint64_t blockSize = 0;
    ASSERT_NE(nullptr, CopyAvatarMemory(*avatar, allocator, block, blockSize));
    // The same 176 as the size of the record above: this copy has nothing stored behind the
    // record.
    EXPECT_EQ(176u, blockSize);

    // An empty constant: six empty groups, no pointers.
    const ValueArrayConstant empty;
    ValueArray* values = CreateValueArray(empty, allocator);
    ASSERT_NE(nullptr, values);
    EXPECT_TRUE(values->m_PositionValues.data.IsNull() && values->m_BoolValues.data.IsNull() && values->m_FloatValues.count == 0);

    // New scales are (1, 1, 1) with a zero fourth lane; rotations are the identity.
    Values v;
    EXPECT_EQ(1.0f, v.a->m_ScaleValues[0].z);
    EXPECT_EQ(0.0f, v.a->m_ScaleValues[0].unused);
    EXPECT_EQ(1.0f, v.a->m_QuaternionValues[0].w);
}

TEST(VantimMemory, AControllerMemoryLaysOutAndCopiesAsOneBlock)
{
    TestController controller;
    controller.Build();
    // A second state machine with two motion sets.
    ControllerConstant& constant = *controller.constant;
    // The pointer is read before the array is allocated again with two entries, then put back in
    // slot 0. Without this the machine built by the controller would be lost.
    StateMachineConstant* first = constant.m_StateMachineArray[0].Get();
    ASSERT_TRUE(constant.m_StateMachineArray.Allocate(controller.allocator, 2));
    constant.m_StateMachineArray[0] = first;
    StateMachineConstant* second = controller.New<StateMachineConstant>();
    // Two motion sets give this machine two automatic weights, and default state 3 is a value that
    // cannot be mistaken for a zeroed field in the check below.
    second->m_MotionSetCount = 2;
    second->m_DefaultState = 3;
    constant.m_StateMachineArray[1] = second;

    memory::ChainedAllocator allocator;
    ControllerMemory* memory = CreateControllerMemory(constant, allocator);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(2u, memory->GetStateMachineCount());
    EXPECT_EQ(0.5f, memory->m_LayerWeights[0]) << "layers start at their default weight";
    EXPECT_EQ(3u, memory->m_StateMachineMemory[1]->m_CurrentStateIndex);
    EXPECT_EQ(-1, memory->m_StateMachineMemory[1]->m_TransitionIndex);
    EXPECT_TRUE(memory->m_Values->m_BoolValues[0]) << "parameters start at their defaults";
    // Marks the last weight of the last machine, the one reached through the most links, so that
    // it can be looked up again in the copies.
    memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[1] = 0.25f;

    void* block = nullptr;
    uint64_t blockSize = 0;
    ControllerMemory* copy = CopyControllerMemory(*memory, allocator, block, blockSize);
    ASSERT_NE(nullptr, copy);
    // The memory, the two pointers, each state machine followed by its weights, the layer weights, the values.
    EXPECT_EQ(48, OffsetIn(copy, copy->m_StateMachineMemory.begin()));
    // The record takes 48 bytes and two 8-byte pointers follow, giving 64. The first machine's 96
    // bytes end at 160, where its weights start. The second machine begins at 168, its weights at
    // 168 + 96 = 264, and their two floats end at 272.
    EXPECT_EQ(64, OffsetIn(copy, copy->m_StateMachineMemory[0].Get()));
    EXPECT_EQ(160, OffsetIn(copy, copy->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray.begin()));
    EXPECT_EQ(168, OffsetIn(copy, copy->m_StateMachineMemory[1].Get()));
    EXPECT_EQ(264, OffsetIn(copy, copy->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray.begin()));
    EXPECT_EQ(272, OffsetIn(copy, copy->m_LayerWeights.begin()));
    EXPECT_EQ(280, OffsetIn(copy, copy->m_Values.Get()));
    EXPECT_EQ(0.25f, copy->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[1]);

    // Moved to another 16-aligned place, the copy still resolves.
    std::vector<uint8_t> moved(size_t(blockSize) + 32);
    // Rounding up to 16 moves the start by at most 15 bytes, so the 32 spare bytes are enough for
    // the whole block to fit behind it.
    uint8_t* at = reinterpret_cast<uint8_t*>(memory::AlignUp(reinterpret_cast<uintptr_t>(moved.data()), 16));
    std::memcpy(at, copy, size_t(blockSize));
    const ControllerMemory* placed = reinterpret_cast<const ControllerMemory*>(at);
    EXPECT_EQ(0.25f, placed->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[1]);
    EXPECT_TRUE(placed->m_Values->m_BoolValues[0]);
    // A second copy reuses the block it fits in.
    void* kept = block;
    // Block and size still describe the first copy. The memory has kept its shape, so it needs the
    // same room and the pointer must not change.
    EXPECT_NE(nullptr, CopyControllerMemory(*memory, allocator, block, blockSize));
    EXPECT_EQ(kept, block);
    DestroyControllerMemory(memory, allocator);
}

TEST(VantimValueArrays, FindingAndMappedCopiesSkipWhatDoesNotMatch)
{
    Values v;
    // Entry 5 was built with identifier 105. Giving it 104 makes it a duplicate of entry 4.
    v.constant->m_ValueArray[5].m_ID = 104;
    EXPECT_EQ(4, FindValueIndex(v.constant, 104)) << "the first of two equal identifiers";
    EXPECT_EQ(-1, FindValueIndex(v.constant, 7));
    EXPECT_EQ(-1, FindValueIndex(nullptr, 104));

    memory::ChainedAllocator& allocator = v.allocator;
    // Starts as four floats. Entries 1 and 2 then get types that differ from those of their
    // destinations, and entry 3 becomes the first integer.
    ValueArrayConstant* other = CreateValueArrayConstant(kFloatType, 4, allocator);
    ASSERT_NE(nullptr, other);
    other->m_ValueArray[1].m_Type = 2;
    other->m_ValueArray[2].m_Type = 10;
    other->m_ValueArray[3] = ValueConstant{0, kIntType, 0};
    ValueArray* source = CreateValueArray(*other, allocator);
    source->m_FloatValues[0] = 5.0f;
    source->m_IntValues[0] = 9;
    // A marker other than the default 0, so a float that was skipped can be told from one that was
    // overwritten.
    v.out->m_FloatValues[0] = -1.0f;
    v.out->m_FloatValues[1] = -1.0f;
    // Entry 4 (float) <- 0 (float); 5 (float) <- 1 (type 2); 6 (int) <- 2 (type 10); 7 (int) <- 3 (int); 0 (position) <- 0 (float).
    const int32_t map[9] = {0, -1, -1, -1, 0, 1, 2, 3, -1};
    // The map is indexed by destination entry and holds the source entry, or -1 for none. Entries
    // 4 and 7 match in type and receive 5 and 9. Entries 0, 5 and 6 are mapped but differ in type,
    // so they keep what they had.
    CopyValueArrayByDestinationMap(*other, *source, *v.constant, *v.out, map);
    EXPECT_EQ(5.0f, v.out->m_FloatValues[0]);
    EXPECT_EQ(-1.0f, v.out->m_FloatValues[1]);
    EXPECT_EQ(0, v.out->m_IntValues[0]);
    EXPECT_EQ(9, v.out->m_IntValues[1]);
    EXPECT_EQ(0.0f, v.out->m_PositionValues[0].x);
}

TEST(VantimValueArrays, MixingKeepsTheFirstOfEqualIntegersAndNormalisesRotations)
{
    Values v;
    v.a->m_IntValues[0] = 1;
    v.b->m_IntValues[0] = 2;
    v.a->m_PositionValues[0] = float3{2.0f, 0.0f, 0.0f, 0.0f};
    v.b->m_PositionValues[0] = float3{4.0f, 0.0f, 0.0f, 0.0f};
    // Both rotations have length 2. Their plain weighted sum would have w = 2, so the 1 expected
    // after the finish step shows the normalising.
    v.a->m_QuaternionValues[0] = float4{0.0f, 0.0f, 0.0f, 2.0f};
    v.b->m_QuaternionValues[0] = float4{0.0f, 0.0f, 0.0f, 2.0f};
    // Position x gathers 0.5 * 2 + 0.5 * 4 = 3. Integers cannot be averaged, so one input's value
    // is taken, and at equal weights the earlier one stays.
    AccumulateValueArray(*v.out, *v.sums, *v.written, *v.a, *v.all, 0.5f);
    AccumulateValueArray(*v.out, *v.sums, *v.written, *v.b, *v.all, 0.5f);
    EXPECT_EQ(1, v.out->m_IntValues[0]);
    EXPECT_EQ(3.0f, v.out->m_PositionValues[0].x);
    EXPECT_EQ(1.0f, v.sums->m_PositionValues[0]);
    // The sum reached 1: the defaults add nothing, the rotation is still normalised.
    v.b->m_PositionValues[0].x = 100.0f;
    // The last argument supplies the defaults. Its x is now 100, so the smallest share of it would
    // move the result away from 3.
    FinishValueArrayBlend(*v.out, *v.written, *v.sums, v.b);
    EXPECT_EQ(3.0f, v.out->m_PositionValues[0].x);
    EXPECT_NEAR(1.0f, v.out->m_QuaternionValues[0].w, 1e-6f);
    // Short of 1, the defaults fill the rest.
    ClearValueArrayMask(*v.written);
    // The sums are not reset by hand. With the mask cleared, the first accumulation must replace
    // both the old 3 and the old sum of 1: x is 0.25 * 2 = 0.5, and the missing 0.75 of the
    // default 100 adds 75.
    AccumulateValueArray(*v.out, *v.sums, *v.written, *v.a, *v.all, 0.25f);
    FinishValueArrayBlend(*v.out, *v.written, *v.sums, v.b);
    EXPECT_NEAR(0.5f + 75.0f, v.out->m_PositionValues[0].x, 1e-4f);
}

TEST(VantimValueArrays, LayersBlendByWeight)
{
    Values v;
    SetValueArrayMask(*v.written, true);  // still the defaults
    v.a->m_IntValues[0] = 7;
    v.a->m_QuaternionValues[0] = float4{0.0f, 0.0f, 0.0f, 3.0f};
    v.a->m_FloatValues[0] = 4.0f;
    v.b->m_IntValues[0] = 2;
    struct Case
    {
        float weight;
        // 2 is the base's integer and 7 the layer's. No value in between is made: the layer's is
        // taken at 0.75 and at 1, but not at 0.5.
        int32_t integer;
        float rotationW;
        float number;
    };
    // Half keeps the base integer; full copies the rotation as it is, unnormalised.
    const Case cases[] = {{0.5f, 2, 1.0f, 2.0f}, {1.0f, 7, 3.0f, 4.0f}, {0.75f, 7, 1.0f, 3.0f}};
    for (const Case& c : cases)
    {
        // Each blend clears this mask, so it is set again for each case. A value marked as default
        // starts from the base and not from the previous result: at 0.75 the float is 0.75 * 4 =
        // 3, although the case before left 4.
        SetValueArrayMask(*v.written, true);
        BlendValueArrayLayer(*v.b, *v.a, *v.all, false, *v.out, *v.written, c.weight);
        EXPECT_EQ(c.integer, v.out->m_IntValues[0]) << c.weight;
        EXPECT_NEAR(c.rotationW, v.out->m_QuaternionValues[0].w, 1e-6f) << c.weight;
        EXPECT_NEAR(c.number, v.out->m_FloatValues[0], 1e-6f) << c.weight;
        EXPECT_FALSE(v.written->m_IntValues[0]) << "no longer the default";
    }
    // A zero rotation has no direction: it normalises to the identity.
    const float4 identity = NormalizeQuaternion(float4{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(1.0f, identity.w);
}

TEST(VantimPortNames, IdentifiersAreTheNamesCrcAndOutsideIndicesGiveNothing)
{
    EXPECT_EQ(0x7D7FBE84u, GetPortId(kGravityWeightPort));
    EXPECT_STREQ("GravityWeight", GetPortName(43));
    EXPECT_EQ(0xBE047A60u, GetPortId(0));
    EXPECT_STREQ("DynamicCurve", GetPortName(102));
    // Valid indices run from 0 to 102, so these are one below, one above and one far above the
    // range.
    for (int32_t outside : {-1, 103, 1 << 30})
    {
        EXPECT_EQ(0u, GetPortId(outside));
        EXPECT_STREQ("", GetPortName(outside));
    }
    // Both calls return the same object, so the table is shared and not built for each call.
    EXPECT_EQ(&GetPortNameTable(), &GetPortNameTable());

    // Indices 0 to 6 have a bone. The neighbours on both sides give -1.
    EXPECT_EQ(7, GetTDoFBoneIndex(0));
    EXPECT_EQ(12, GetTDoFBoneIndex(6));
    EXPECT_EQ(-1, GetTDoFBoneIndex(7));
    EXPECT_EQ(-1, GetTDoFBoneIndex(-1));
    // Finger motion a names finger a / 4 and motion a % 4; phalanx b names finger b / 3 and phalanx b % 3.
    EXPECT_EQ("Left Ring Spread", std::string("Left ") + GetFingerName(13 / 4) + " " + GetFingerDoFName(13 % 4));
    // 5 / 3 = 1 is the index finger and 5 % 3 = 2 its distal phalanx. Above, 13 / 4 = 3 is the
    // ring finger and 13 % 4 = 1 its spread.
    EXPECT_EQ("Left Index Distal", std::string("Left ") + GetFingerName(5 / 3) + " " + GetPhalanxName(5 % 3));
    EXPECT_STREQ("Jaw", GetBoneName(23));
    EXPECT_STREQ("Right Hand In-Out", GetMuscleName(51));
    // Index 51 still has a name and 52 is already outside, where the result is an empty string and
    // not null.
    EXPECT_STREQ("", GetMuscleName(52));
}
