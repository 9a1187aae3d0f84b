// The clip's stored form through every back-end, the muscle constant blob
// and its checks, the clip's time range and the event walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/PackedBitVector.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/StaticVector.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace vantim;

namespace
{
// Writes animation clips into memory with the binary writer, reads them back and compares the
// results with known numbers. Clips live in a scoped holder and are filled by helpers with fixed
// values; most tests pass them through WriteClip and ReadClip, while layouts of older writers are
// imitated by small structs whose type tree drives the conversion. Damage is done to the clip
// before the write, so the checks under test run during the read, and a log capture opened just
// before the read counts their messages. The event walk tests instead route firings through a
// replaced global hook into one shared list, which the test class resets and restores.
class ScopedClip
{
public:
    explicit ScopedClip(const char* name = "Walk")
    {
        // The object is built on the spot instead of being loaded, so a name and later the curves
        // are put in by hand. The holder owns it until the destructor.
        m_Clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Clip->SetName(name);
    }
    ~ScopedClip() { DestroyObjectChecked(m_Clip); }
    // Copying is ruled out because two holders of one pointer would both destroy the same clip.
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;
    AnimationClip* operator->() const { return m_Clip; }
    AnimationClip& operator*() const { return *m_Clip; }

private:
    AnimationClip* m_Clip;
};

// Returns the stored bytes of the clip. The parameter is not const because a write can change the
// clip: one that has no muscle constant gets a default one, and it keeps it afterwards.
Bytes WriteClip(AnimationClip& clip, uint32_t options = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(memory);
    clip.TransferWrite(transfer);
    // Writing goes through a cache, so it is completed before the bytes are copied out; a copy
    // taken earlier could lack the tail of the clip.
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

// Reads bytes from WriteClip into an existing clip. No type tree is passed, so fields are taken
// purely by their order and size, and the options have to be those of the write: a field that one
// side leaves out and the other expects shifts everything behind it.
template<class Reader>
void ReadClip(const Bytes& bytes, AnimationClip& clip, uint32_t options = 0)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    Reader transfer(options, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    // The choice is made at compile time, since the clip has a separate entry point for the
    // byte-swapped reader and the other branch need not compile for that type.
    if constexpr (std::is_same_v<Reader, SwappedBinaryReadTransfer>)
        clip.TransferReadSwapped(transfer);
    else
        clip.TransferRead(transfer);
    transfer.GetCachedReader().End();
}

// Two dense curves over 3 frames, one constant curve, one streamed curve of one frame.
void FillConstant(AnimationClip& clip)
{
    // The constant and its records come from the clip's own blob allocator, so they share the
    // clip's lifetime and need no cleanup here. The ASSERT checks below leave just this helper
    // when they fail; the calling test carries on.
    ClipMuscleConstant* constant = clip.CreateMuscleClipConstant();
    memory::ChainedAllocator& allocator = clip.GetBlobAllocator();
    Clip* record = NewBlobRecord<Clip>(allocator);
    constant->m_Clip = record;
    record->m_StreamedClip.curveCount = 1;
    // Seven words hold one frame: its time, the number of curves in it, then for the one curve its
    // index and four coefficients, 1 + 1 + 1 + 4 = 7. Tests that damage the stream address these
    // words by position.
    ASSERT_TRUE(record->m_StreamedClip.data.Allocate(allocator, 7));
    const float frameTime = 0.0f, a = 0.0f, b = 0.0f, c = 1.0f, d = 2.0f;
    // The array holds integer words, so floats are copied in as bits. A plain assignment of 2.0f
    // would store the integer 2, which read as a float is a tiny number.
    std::memcpy(&record->m_StreamedClip.data[0], &frameTime, 4);
    record->m_StreamedClip.data[1] = 1;
    record->m_StreamedClip.data[2] = 0;
    std::memcpy(&record->m_StreamedClip.data[3], &a, 4);
    std::memcpy(&record->m_StreamedClip.data[4], &b, 4);
    std::memcpy(&record->m_StreamedClip.data[5], &c, 4);
    std::memcpy(&record->m_StreamedClip.data[6], &d, 4);
    // Three frames of two curves need 3 * 2 = 6 samples, which is the length allocated below. The
    // values run 0, 0.5, 1 up to 2.5, so sample 5 is the 2.5 that later checks look for.
    record->m_DenseClip.m_FrameCount = 3;
    record->m_DenseClip.m_CurveCount = 2;
    record->m_DenseClip.m_SampleRate = 30.0f;
    ASSERT_TRUE(record->m_DenseClip.m_SampleArray.Allocate(allocator, 6));
    for (uint32_t i = 0; i < 6; ++i)
        record->m_DenseClip.m_SampleArray[i] = float(i) * 0.5f;
    ASSERT_TRUE(record->m_ConstantClip.data.Allocate(allocator, 1));
    record->m_ConstantClip.data[0] = 4.0f;
    // One streamed, two dense and one constant curve make four. The value array, the deltas and
    // the generic bindings each get four entries to agree with that count; a mismatch makes the
    // read drop the constant.
    record->m_Binding = NewBlobRecord<ValueArrayConstant>(allocator);
    ASSERT_TRUE(record->m_Binding->m_ValueArray.Allocate(allocator, 4));
    for (uint32_t i = 0; i < 4; ++i)
        record->m_Binding->m_ValueArray[i] = ValueConstant{100 + i, 1, i};
    ASSERT_TRUE(constant->m_ValueArrayDelta.Allocate(allocator, 4));
    constant->m_ValueArrayDelta[3].m_Stop = 4.0f;
    constant->m_StartTime = 0.0f;
    // Three frames at 30 a second span two intervals, hence 2 / 30 and not 3 / 30.
    constant->m_StopTime = 2.0f / 30.0f;
    constant->m_LoopTime = true;
    // Single marks are set deep inside fixed arrays, so that an array stored too short or shifted
    // shows up in the comparison.
    constant->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.75f;
    constant->m_DeltaPose.m_DoFArray[51] = -1.5f;
    // An entry names a curve by index or is -1 for none. With four curves 0 to 3 are usable, so 1
    // passes the check on reading; the neighbour at 8 is left alone and is expected to come back
    // as -1.
    constant->m_IndexArray[7] = 1;
    clip.m_ClipBindingConstant.genericBindings.resize_initialized(4);
    // Paths run from 0x1234 to 0x1237, which lets a comparison tell the entries apart: entry 2 has
    // to come back as 0x1236.
    for (uint32_t i = 0; i < 4; ++i)
        clip.m_ClipBindingConstant.genericBindings[i] = AnimationClip::GenericBinding{0x1234u + i, 0x99u, PPtr<Object>(), 4, 0, 0};
    // The size must not be zero, or GetMuscleClipConstant reports no constant at all. It is stored
    // too, and on reading it sizes the block that the constant is loaded into.
    clip.m_MuscleClipSize = 4096;
}

// Adds one curve of each of the six kinds and one event. It appends, so it expects a clip without
// curves: the tests reach their data through index 0.
void FillCurves(AnimationClip& clip)
{
    AnimationClip::QuaternionCurve rotation;
    rotation.path = "Arm";
    rotation.curve.GetKeys().push_back(QuaternionKeyframe(0.0f, Quaternionf(0, 0, 0, 1)));
    // The quaternion has unit length, 0.36 + 0.64 = 1, so the packed form used by compressed clips
    // can give it back within a small tolerance.
    rotation.curve.GetKeys().push_back(QuaternionKeyframe(0.5f, Quaternionf(0, 0.6f, 0, 0.8f)));
    clip.m_RotationCurves.push_back(rotation);
    AnimationClip::Vector3Curve position;
    position.path = "Arm/Hand";
    position.curve.GetKeys().push_back(Vector3Keyframe(0.25f, Vector3f(1, 2, 3)));
    clip.m_PositionCurves.push_back(position);
    // Euler and scale curves reuse the position curve, so these three carry the path 'Arm/Hand'
    // and differ just in the list that holds them. Error messages have to tell them apart by kind.
    clip.m_EulerCurves.push_back(position);
    clip.m_ScaleCurves.push_back(position);
    AnimationClip::FloatCurve value;
    value.path = "Arm";
    value.attribute = "m_Color.r";
    value.classID = 212;
    value.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    value.curve.GetKeys().push_back(Keyframe(1.5f, 0.0f));
    clip.m_FloatCurves.push_back(value);
    // No path is set here, which is why messages about this curve name it with empty quotes.
    AnimationClip::PPtrCurve sprites;
    sprites.attribute = "m_Sprite";
    sprites.classID = 212;
    sprites.curve.push_back(AnimationClip::PPtrKeyframe{0.0f, PPtr<Object>()});
    clip.m_PPtrCurves.push_back(sprites);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Step";
    event.data = "left";
    event.intParameter = 3;
    event.messageOptions = 1;
    clip.m_Events.push_back(event);
    clip.m_SampleRate = 30.0f;
    clip.m_WrapMode = 2;
    // The first vector is the centre and the second the extent, so the extent's y is the 5 that
    // ExpectSameClip checks.
    clip.m_Bounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
}

// Most checks compare b with the literal numbers of FillCurves and FillConstant, not with a, so
// both clips must descend from a clip filled by those two. The ASSERT lines guard the indexing and
// pointer use that follow them.
void ExpectSameClip(AnimationClip& a, AnimationClip& b)
{
    ASSERT_EQ(b.m_RotationCurves.size(), a.m_RotationCurves.size());
    EXPECT_EQ(b.m_RotationCurves[0].path, "Arm");
    // Exact equality is right here, because an uncompressed clip stores its floats bit for bit.
    // Packed rotations need a tolerance instead.
    EXPECT_EQ(b.m_RotationCurves[0].curve.GetKey(1).value.y, 0.6f);
    ASSERT_EQ(b.m_PositionCurves.size(), 1u);
    EXPECT_EQ(b.m_PositionCurves[0].curve.GetKey(0).value.z, 3.0f);
    EXPECT_EQ(b.m_EulerCurves.size(), 1u);
    EXPECT_EQ(b.m_ScaleCurves.size(), 1u);
    ASSERT_EQ(b.m_FloatCurves.size(), 1u);
    EXPECT_EQ(b.m_FloatCurves[0].attribute, "m_Color.r");
    EXPECT_EQ(b.m_FloatCurves[0].classID, 212);
    EXPECT_EQ(b.m_FloatCurves[0].curve.GetKey(1).time, 1.5f);
    EXPECT_EQ(b.m_PPtrCurves.size(), 1u);
    ASSERT_EQ(b.m_Events.size(), 1u);
    EXPECT_EQ(b.m_Events[0].functionName, "Step");
    EXPECT_EQ(b.m_Events[0].data, "left");
    EXPECT_EQ(b.m_Events[0].intParameter, 3);
    EXPECT_EQ(b.m_Events[0].messageOptions, 1);
    EXPECT_EQ(b.m_SampleRate, 30.0f);
    EXPECT_EQ(b.m_WrapMode, 2);
    EXPECT_EQ(b.m_Bounds.m_Extent.y, 5.0f);
    EXPECT_EQ(b.m_MuscleClipSize, a.m_MuscleClipSize);
    const ClipMuscleConstant* constant = b.GetMuscleClipConstant();
    ASSERT_NE(constant, nullptr);
    ASSERT_NE(constant->m_Clip.Get(), nullptr);
    // One streamed, two dense and one constant curve, counted from the loaded records.
    EXPECT_EQ(GetClipCurveCount(*constant), 4u);
    EXPECT_EQ(constant->m_Clip->m_DenseClip.m_SampleArray[5], 2.5f);
    EXPECT_EQ(constant->m_Clip->m_ConstantClip.data[0], 4.0f);
    EXPECT_EQ(constant->m_Clip->m_StreamedClip.data[6], a.GetMuscleClipConstant()->m_Clip->m_StreamedClip.data[6]);
    EXPECT_EQ(constant->m_Clip->m_Binding->m_ValueArray[3].m_ID, 103u);
    EXPECT_EQ(constant->m_ValueArrayDelta[3].m_Stop, 4.0f);
    EXPECT_EQ(constant->m_DeltaPose.m_GoalArray[3].m_WeightR, 0.75f);
    EXPECT_EQ(constant->m_DeltaPose.m_DoFArray[51], -1.5f);
    EXPECT_EQ(constant->m_IndexArray[7], 1);
    EXPECT_EQ(constant->m_IndexArray[8], -1);
    EXPECT_TRUE(constant->m_LoopTime);
    // FillConstant does not touch this flag, so the check shows that a default of true is stored
    // and read like any other value.
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    ASSERT_EQ(b.m_ClipBindingConstant.genericBindings.size(), 4u);
    EXPECT_EQ(b.m_ClipBindingConstant.genericBindings[2].path, 0x1236u);
    EXPECT_EQ(b.m_ClipBindingConstant.genericBindings[2].classID, 4);
}
} // namespace

TEST(AnimationClipTransfer, EveryKindRoundTripsNativeAndByteSwapped)
{
    ScopedClip clip;
    FillCurves(*clip);
    FillConstant(*clip);
    const Bytes bytes = WriteClip(*clip);

    // The target starts under another name, so finding 'Walk' afterwards proves that the name came
    // from the bytes.
    ScopedClip native("Other");
    ReadClip<BinaryReadTransfer>(bytes, *native);
    EXPECT_STREQ(native->GetName(), "Walk");
    ExpectSameClip(*clip, *native);
    EXPECT_EQ(native->GetBlobAllocator().GetBlockCount(), 1u) << "the stored size makes the loaded constant one block";
    // A second write must give identical bytes. This also covers stored fields that ExpectSameClip
    // does not look at.
    EXPECT_EQ(WriteClip(*native), bytes);

    // The same root and single records on a second read; arrays are new.
    const ClipMuscleConstant* root = native->GetMuscleClipConstant();
    // These addresses are noted before the second read to see what is reused. The root and the
    // clip record stay where they are, while the sample array moves, so a pointer into an array
    // must be fetched again after a reread.
    const Clip* record = root->m_Clip.Get();
    const float* samples = record->m_DenseClip.m_SampleArray.begin();
    ReadClip<BinaryReadTransfer>(bytes, *native);
    EXPECT_EQ(native->GetMuscleClipConstant(), root);
    EXPECT_EQ(native->GetMuscleClipConstant()->m_Clip.Get(), record);
    EXPECT_NE(native->GetMuscleClipConstant()->m_Clip->m_DenseClip.m_SampleArray.begin(), samples);

    Bytes swapped = bytes;
    const TypeTree tree = ObjectTypeTree(*clip, sizeof(AnimationClip));
    // The type tree tells the swap how wide each value is. The returned position equals the full
    // size just when the tree accounts for the whole stream, so a field missing from the tree
    // shows here before the swapped read is tried.
    EXPECT_EQ(SwapStoredValues(tree.Root(), swapped, 0), bytes.size());
    ScopedClip big;
    ReadClip<SwappedBinaryReadTransfer>(swapped, *big);
    ExpectSameClip(*clip, *big);
}

TEST(AnimationClipTransfer, AClipWithoutAConstantStoresADefaultOneAndASizeOfZeroStillReadsWhole)
{
    ScopedClip clip;
    EXPECT_EQ(clip->GetMuscleClipConstantForEditing(), nullptr);
    // This write is what gives the clip its constant: the pointer was null just before and is not
    // null after.
    const Bytes bytes = WriteClip(*clip);
    ClipMuscleConstant* kept = clip->GetMuscleClipConstantForEditing();
    ASSERT_NE(kept, nullptr) << "writing keeps the default constant it stored";
    // The default constant spans one second and has each index slot at -1, meaning no curve.
    EXPECT_EQ(kept->m_StopTime - kept->m_StartTime, 1.0f);
    for (int32_t index : kept->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_EQ(clip->GetMuscleClipConstant(), nullptr) << "a size of 0 reports no constant";

    ScopedClip sized;
    FillConstant(*sized);
    // The constant remains complete and is still written; only the recorded size says 0. The
    // reader then has no size to plan its block with.
    sized->m_MuscleClipSize = 0;
    const Bytes zero = WriteClip(*sized);
    ScopedClip back;
    ReadClip<BinaryReadTransfer>(zero, *back);
    // The editing accessor is used because the plain one returns null when the size is 0, even
    // though the records are there.
    ASSERT_NE(back->GetMuscleClipConstantForEditing(), nullptr);
    EXPECT_EQ(GetClipCurveCount(*back->GetMuscleClipConstantForEditing()), 4u);
    // Without a stored size the number of blocks is left open, so the check asks for at least one
    // where the sized case demands exactly one.
    EXPECT_GE(back->GetBlobAllocator().GetBlockCount(), 1u);
}

TEST(AnimationClipTransfer, CompressedClipsStoreTheirRotationsPackedUnlessTheOptionLeavesThemOut)
{
    ScopedClip clip;
    FillCurves(*clip);
    // The flag alone moves the rotations on writing into their packed form; the curves in memory
    // stay as they were filled.
    clip->m_Compressed = true;
    const Bytes bytes = WriteClip(*clip);
    ScopedClip back;
    ReadClip<BinaryReadTransfer>(bytes, *back);
    EXPECT_TRUE(back->m_Compressed);
    ASSERT_EQ(back->m_RotationCurves.size(), 1u);
    EXPECT_EQ(back->m_RotationCurves[0].path, "Arm");
    EXPECT_FLOAT_EQ(back->m_RotationCurves[0].curve.GetKey(1).time, 0.5f);
    // Packing rounds the components to fewer bits, so the value is compared within 0.003.
    EXPECT_NEAR(back->m_RotationCurves[0].curve.GetKey(1).value.y, 0.6f, 0.003f);

    // The stored m_RotationCurves is empty: the count right after the name and flags.
    const uint32_t nameLength = ReadU32(bytes, 0);
    // The offset skips the length word, the name rounded up to four bytes and four bytes of flags.
    // For 'Walk' that is 4 + 4 + 4 = 12, where the count of the plain rotation list must be 0.
    EXPECT_EQ(ReadU32(bytes, 4 + ((nameLength + 3) & ~3u) + 4), 0u);

    // With this option the packed rotations are not stored, which the smaller size shows. The read
    // below passes the same option so that it does not expect them.
    const Bytes skipped = WriteClip(*clip, 0x02000000);
    EXPECT_LT(skipped.size(), bytes.size());
    ScopedClip kept;
    FillCurves(*kept);
    // The path differs from the stored clip's, so a read that replaced or cleared the curves would
    // be noticed.
    kept->m_RotationCurves[0].path = "Before";
    ReadClip<BinaryReadTransfer>(skipped, *kept, 0x02000000);
    ASSERT_EQ(kept->m_RotationCurves.size(), 1u);
    EXPECT_EQ(kept->m_RotationCurves[0].path, "Before") << "the read leaves the rotation curves as they were";
}

namespace
{
// A damaged copy of a good clip, read back: the error names the clip once and the constant is gone.
void ExpectDropped(void (*damage)(AnimationClip&), const char* reason)
{
    // The damage is applied before the write, and the writer stores it as it is; the refusal has
    // to come from the reader. Since damage is a plain function pointer, callers can pass lambdas
    // without captures only.
    ScopedClip clip("Broken");
    FillConstant(*clip);
    damage(*clip);
    const Bytes bytes = WriteClip(*clip);
    ScopedClip back("Broken");
    // The capture starts after the write, so the single message counted below belongs to the read.
    LogCapture log;
    ReadClip<BinaryReadTransfer>(bytes, *back);
    ASSERT_EQ(log.Messages().size(), 1u) << reason;
    EXPECT_NE(log.Messages()[0].message.find("AnimationClip 'Broken'"), std::string::npos);
    EXPECT_NE(log.Messages()[0].message.find(reason), std::string::npos) << log.Messages()[0].message;
    EXPECT_EQ(back->GetMuscleClipConstant(), nullptr);
    // With the constant gone the clip has no duration left to report, and 0 is the answer, not an
    // error.
    EXPECT_EQ(back->GetDuration(), 0.0f);
}
} // namespace

TEST(AnimationClipTransfer, AConstantThatDoesNotHoldTogetherIsDroppedWithOneError)
{
    // Four frames of two curves would need 8 samples where 6 are stored.
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_Clip->m_DenseClip.m_FrameCount = 4; }, "dense samples");
    // Word 2 is the curve index, and with one streamed curve the index 0 is the sole valid one.
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_Clip->m_StreamedClip.data[2] = 1; }, "names curve 1 of 1");
    // Word 1 is the number of curves in the frame. Two would take 2 + 2 * 5 = 12 words, and the
    // stream has 7.
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_Clip->m_StreamedClip.data[1] = 2; }, "do not fit");
    // Four curves allow slot values up to 3, so 4 is the first one past the end.
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_IndexArray[20] = 4; }, "attribute slot");
    // Three deltas no longer match the four curves. The next case breaks the same rule from the
    // other side, with five bindings for four curves.
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_ValueArrayDelta.count = 3; }, "value deltas");
    ExpectDropped([](AnimationClip& c) { c.m_ClipBindingConstant.genericBindings.resize_initialized(5); }, "bindings");
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_Clip->m_StreamedClip.curveCount = 40000; }, "more than 32767");
}

TEST(AnimationClipTransfer, AValueThatIsNotFiniteDropsTheConstantBeforeItReachesAPose)
{
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_Clip->m_DenseClip.m_SampleArray[4] = std::numeric_limits<float>::quiet_NaN(); },
                  "a dense sample that is not finite");
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_Clip->m_ConstantClip.data[0] = -std::numeric_limits<float>::infinity(); },
                  "a constant value that is not finite");
    ExpectDropped(
        [](AnimationClip& c)
        {
            // Infinity is copied in as bits, over the third of the four coefficients. The expected
            // message names the curve by index, so the check knows which segment it is in.
            const float bad = std::numeric_limits<float>::infinity();
            std::memcpy(&c.GetMuscleClipConstantForEditing()->m_Clip->m_StreamedClip.data[5], &bad, 4);
        },
        "a streamed segment of curve 0 whose values are not finite or too large");
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_ValueArrayDelta[1].m_Stop = std::numeric_limits<float>::quiet_NaN(); },
                  "a value delta that is not finite");
    // The next three cases share one message but hit different places: a root rotation, a goal
    // deep in the pose and a degree of freedom at index 51. The check has to walk the nested
    // arrays as well as the direct fields.
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_StopX.q.w = std::numeric_limits<float>::quiet_NaN(); },
                  "a root, foot or pose value that is not finite");
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_DeltaPose.m_GoalArray[2].m_HintT.y = std::numeric_limits<float>::infinity(); },
                  "a root, foot or pose value that is not finite");
    ExpectDropped([](AnimationClip& c) { c.GetMuscleClipConstantForEditing()->m_DeltaPose.m_DoFArray[51] = std::numeric_limits<float>::quiet_NaN(); },
                  "a root, foot or pose value that is not finite");
}

namespace
{
// The goal array of an older writer with more entries than the reader holds.
struct WideGoals
{
    HumanPose pose;
    HumanGoal extra[2];
    // A marker behind the array. It is read correctly just when the reader has moved past the
    // surplus goals by exactly their stored size.
    float after = 42.0f;

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pose.m_RootX, "m_RootX");
        transfer.Transfer(pose.m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(pose.m_LookAtWeight, "m_LookAtWeight");
        // The count and its elements are written by hand the way an array is stored, four goals
        // from the pose and two extra, which allows more entries than the pose type can hold.
        int32_t count = 6;
        transfer.Transfer(count, "size");
        for (HumanGoal& goal : pose.m_GoalArray)
            transfer.Transfer(goal, "data");
        for (HumanGoal& goal : extra)
            transfer.Transfer(goal, "data");
        transfer.Transfer(after, "after");
    }
};
} // namespace

namespace
{
// Reads the fields in the order WideGoals writes them, but takes the goals through the real array
// member. The marker starts at 0, so 42 can come only from the stream.
struct GoalReader
{
    HumanPose pose;
    float after = 0.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pose.m_RootX, "m_RootX");
        transfer.Transfer(pose.m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(pose.m_LookAtWeight, "m_LookAtWeight");
        transfer.Transfer(pose.m_GoalArray, "m_GoalArray");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST(ClipMuscleConstantTransfer, StaticArraysKeepTheirCapacityAndSkipTheSurplus)
{
    WideGoals wide;
    wide.pose.m_GoalArray[3].m_WeightT = 3.0f;
    // The surplus goal gets a weight of its own, while goal 3 gets 3. If surplus entries overwrote
    // the last one kept, the check on goal 3 would see it.
    wide.extra[1].m_WeightT = 99.0f;
    const Bytes bytes = WriteValue(wide);
    GoalReader reader;
    {
        // No blob allocator is set for this read: the goals go into the reader's own array member
        // and need no blob memory.
        BlobAllocatorScope scope(nullptr);
        ReadValueWith<BinaryReadTransfer>(bytes, reader);
    }
    EXPECT_EQ(reader.pose.m_GoalArray[3].m_WeightT, 3.0f);
    EXPECT_EQ(reader.after, 42.0f) << "the surplus goals were read past";
}

namespace
{
// An event as older writers stored it, without its delivery option.
struct OldEvent
{
    float time = 0.5f;
    std::string functionName = "Step";
    int32_t intParameter = 9;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(intParameter, "intParameter");
    }
};
} // namespace

TEST(AnimationEventTransfer, NamesArePaddedToFourBytesAndOldEventsKeepTheirDefaults)
{
    AnimationEvent event;
    event.functionName = "Hello";
    const Bytes bytes = WriteValue(event);
    EXPECT_EQ(ReadU32(bytes, 4), 5u);
    // The sum is 44 bytes. Time takes 0 to 3, the length word 4 to 7, the five letters 8 to 12 and
    // three padding bytes fill up to 16, so the next field starts on a multiple of four.
    EXPECT_EQ(bytes.size(), 4u + (4 + 5 + 3) + 4 + 12 + 4 + 4 + 4);

    OldEvent old;
    AnimationEvent read;
    // The old layout has no such field. Setting it beforehand shows that the conversion leaves an
    // absent field alone.
    read.messageOptions = 0;
    // The old bytes come with a tree built from the same struct, so fields are matched by name and
    // the ones missing in between do not shift the rest.
    ConvertValue(WriteValue(old), BuildTypeTree(old, "AnimationEvent"), read, "AnimationEvent");
    EXPECT_EQ(read.time, 0.5f);
    EXPECT_EQ(read.functionName, "Step");
    EXPECT_EQ(read.intParameter, 9);
    EXPECT_EQ(read.messageOptions, 0);
}

TEST(AnimationClipRange, CurvesEventsAndTheConstantMakeTheRange)
{
    ScopedClip empty;
    // With nothing to measure, the range falls back to one second, so the length is not zero.
    EXPECT_EQ(empty->GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(empty->GetLength(), 1.0f);

    ScopedClip legacy;
    legacy->m_Legacy = true;
    FillConstant(*legacy);
    // The constant would stretch the range to 10. A legacy clip ignores it and ends at its last
    // curve key, 2.
    legacy->GetMuscleClipConstantForEditing()->m_StopTime = 10.0f;
    AnimationClip::FloatCurve curve;
    curve.curve.GetKeys().push_back(Keyframe(0.0f, 0.0f));
    curve.curve.GetKeys().push_back(Keyframe(2.0f, 0.0f));
    legacy->m_FloatCurves.push_back(curve);
    EXPECT_EQ(legacy->GetRange(), std::make_pair(0.0f, 2.0f));

    ScopedClip sprites;
    sprites->m_SampleRate = 30.0f;
    AnimationClip::PPtrCurve frames;
    frames.curve.push_back(AnimationClip::PPtrKeyframe{0.0f, PPtr<Object>()});
    frames.curve.push_back(AnimationClip::PPtrKeyframe{1.0f, PPtr<Object>()});
    sprites->m_PPtrCurves.push_back(frames);
    AnimationEvent never;
    // An event at infinity must not widen the range, or the length would be infinite too.
    never.time = std::numeric_limits<float>::infinity();
    sprites->m_Events.push_back(never);
    // An object reference shows until the next key, so the last one is given one frame more: 1 +
    // 1/30 seconds.
    EXPECT_FLOAT_EQ(sprites->GetRange().second, 1.0f + 1.0f / 30.0f);
    EXPECT_EQ(sprites->GetRange().first, 0.0f);
}

// Every stored curve kind with one key damaged in each way a key can be:
// the clip read back says so in one line naming it and the first curve, the
// damaged curve is gone and the others of the clip stay. A step slope
// (+infinity) is a usable key.
TEST(AnimationClipTransfer, ACurveWithAKeyThatIsNotFiniteIsDroppedWithOneLine)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    enum Kind
    {
        kRotation,
        kEuler,
        kPosition,
        kScale,
        kFloat,
        kPPtr
    };
    enum Damage
    {
        kValue,
        kTime,
        kInfiniteTime,
        kSlope,
        kFallingSlope,
        kStepSlope
    };
    const struct
    {
        Kind kind;
        // The text expected in the message for this kind. The paths come from FillCurves, and the
        // object reference curve has none.
        const char* named;
    } kinds[] = {{kRotation, "the rotation curve of 'Arm'"},   {kEuler, "the Euler rotation curve of 'Arm/Hand'"},
                 {kPosition, "the position curve of 'Arm/Hand'"}, {kScale, "the scale curve of 'Arm/Hand'"},
                 {kFloat, "the float curve of 'Arm'"},           {kPPtr, "the object reference curve of ''"}};
    // Counts across the six lists, so that a loss in the wrong list is noticed as well as one in
    // the damaged list.
    const auto curveCount = [](AnimationClip& c) {
        return c.m_RotationCurves.size() + c.m_EulerCurves.size() + c.m_PositionCurves.size() + c.m_ScaleCurves.size() + c.m_FloatCurves.size() +
               c.m_PPtrCurves.size();
    };
    for (const auto& row : kinds)
        for (const Damage damage : {kValue, kTime, kInfiniteTime, kSlope, kFallingSlope, kStepSlope})
        {
            // An object reference key has a time only.
            if (row.kind == kPPtr && damage != kTime && damage != kInfiniteTime)
                continue;
            ScopedClip clip("Broken");
            FillCurves(*clip);
            // Undamaged parts are written with 0, so each row spoils one property of the key and
            // leaves the others finite.
            const float time = damage == kTime ? kNaN : damage == kInfiniteTime ? kInf : 0.0f;
            const float value = damage == kValue ? kNaN : 0.0f;
            const float slope = damage == kSlope ? kNaN : damage == kFallingSlope ? -kInf : damage == kStepSlope ? kInf : 0.0f;
            switch (row.kind)
            {
            case kRotation:
            {
                QuaternionKeyframe& key = clip->m_RotationCurves[0].curve.GetKeys()[1];
                // The second key is the one damaged here, and it keeps its 0.5 unless time is the
                // target; a 0 would put it on top of the first key. The other kinds damage their
                // first key, for which 0 keeps the order.
                key.time = damage == kTime || damage == kInfiniteTime ? time : key.time;
                key.value.z = value;
                key.outSlope.y = slope;
                break;
            }
            case kEuler:
            case kPosition:
            case kScale:
            {
                auto& curves = row.kind == kEuler ? clip->m_EulerCurves : row.kind == kPosition ? clip->m_PositionCurves : clip->m_ScaleCurves;
                Vector3Keyframe& key = curves[0].curve.GetKeys()[0];
                key.time = time;
                key.value.y = value;
                key.inSlope.x = slope;
                break;
            }
            case kFloat:
            {
                Keyframe& key = clip->m_FloatCurves[0].curve.GetKeys()[0];
                key.time = time;
                key.value = value;
                key.outSlope = slope;
                break;
            }
            case kPPtr:
                clip->m_PPtrCurves[0].curve[0].time = time;
                break;
            }
            // FillCurves gives one curve of each kind, so this is 6, and a refused curve leaves 5.
            const size_t before = curveCount(*clip);
            const Bytes bytes = WriteClip(*clip);
            ScopedClip back("Broken");
            LogCapture log;
            ReadClip<BinaryReadTransfer>(bytes, *back);
            // A slope of +infinity marks a step, so this row expects silence and an unchanged
            // count. It leaves the loop early, since the checks below are for refused curves.
            if (damage == kStepSlope)
            {
                EXPECT_TRUE(log.Messages().empty()) << row.named;
                EXPECT_EQ(before, curveCount(*back)) << row.named;
                continue;
            }
            ASSERT_EQ(log.Messages().size(), 1u) << row.named << " damage " << int(damage);
            const std::string& line = log.Messages()[0].message;
            EXPECT_NE(line.find("AnimationClip 'Broken': 1 curve cannot be sampled"), std::string::npos) << line;
            EXPECT_NE(line.find(std::string(row.named) + " first: a key that is not finite"), std::string::npos) << line;
            EXPECT_EQ(before - 1, curveCount(*back)) << row.named << " damage " << int(damage);
            // A bad key time must not live on in the range, which is computed after the curve is
            // gone.
            const std::pair<float, float> range = back->GetRange();
            EXPECT_TRUE(std::isfinite(range.first) && std::isfinite(range.second)) << row.named;
        }
}

namespace
{
// A clip of every kind of curve with two keys each (0 and 0.5), an event at
// 0.25 and the constant of FillConstant.
void FillEveryField(AnimationClip& clip)
{
    // Two keys per curve are needed by the field table: a slope or a key order has no effect with
    // a single key. The constant is added through FillConstant, so its indices and offsets hold
    // here too.
    FillConstant(clip);
    // The lambda is generic so that one body serves quaternion, vector and float keys. Both slopes
    // of both keys are set, which leaves no slope to a default.
    auto twoKeys = [](auto& keys, auto first, auto second, auto slope) {
        keys.resize_initialized(2);
        keys[0].time = 0.0f;
        keys[0].value = first;
        keys[0].inSlope = keys[0].outSlope = slope;
        keys[1].time = 0.5f;
        keys[1].value = second;
        keys[1].inSlope = keys[1].outSlope = slope;
    };
    AnimationClip::QuaternionCurve rotation;
    rotation.path = "Arm";
    twoKeys(rotation.curve.GetKeys(), Quaternionf(0, 0, 0, 1), Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0.1f, 0.1f, 0.1f, 0.1f));
    clip.m_RotationCurves.push_back(rotation);
    AnimationClip::Vector3Curve vector;
    vector.path = "Arm/Hand";
    twoKeys(vector.curve.GetKeys(), Vector3f(1, 2, 3), Vector3f(2, 3, 4), Vector3f(1, 1, 1));
    clip.m_EulerCurves.push_back(vector);
    clip.m_PositionCurves.push_back(vector);
    clip.m_ScaleCurves.push_back(vector);
    AnimationClip::FloatCurve value;
    value.path = "Arm";
    value.attribute = "m_Color.r";
    value.classID = 212;
    twoKeys(value.curve.GetKeys(), 1.0f, 0.0f, 1.0f);
    clip.m_FloatCurves.push_back(value);
    AnimationClip::PPtrCurve sprites;
    sprites.attribute = "m_Sprite";
    sprites.classID = 212;
    sprites.curve.push_back(AnimationClip::PPtrKeyframe{0.0f, PPtr<Object>()});
    sprites.curve.push_back(AnimationClip::PPtrKeyframe{0.5f, PPtr<Object>()});
    clip.m_PPtrCurves.push_back(sprites);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Step";
    clip.m_Events.push_back(event);
    clip.m_SampleRate = 30.0f;
}

// For a float the value itself is written. Overload resolution prefers this plain function to the
// template, whose value[0] would not compile for a float.
void SetLane(float& value, float v)
{
    value = v;
}

// Damages just the first component of a vector or quaternion, so the reader has to notice one bad
// number among good ones.
template<class T>
void SetLane(T& value, float v)
{
    value[0] = v;
}

// The component count comes from the size: 12 / 4 = 3 for a Vector3f and 16 / 4 = 4 for a
// Quaternionf. That holds only for types made of nothing but floats.
template<class T>
bool FiniteValue(const T& value)
{
    for (int c = 0; c < int(sizeof(T) / sizeof(float)); ++c)
        if (!std::isfinite(value[c]))
            return false;
    return true;
}

bool FiniteValue(float value)
{
    return std::isfinite(value);
}

// What the player computes with a read clip: every curve sampled across its
// keys and beyond, the muscle clip sampled across its time, the range, the
// sample rate and the events' times. Empty when all of it is finite and the
// events lie inside the clip, else what is not.
std::string WhatIsNotSound(AnimationClip& clip)
{
    // Findings are collected as text instead of asserted here, so the caller can compare with an
    // empty string and the failure lists each problem for its row.
    std::string found;
    const auto sampleCurves = [&found](const auto& curves, const char* kind) {
        for (const auto& record : curves)
        {
            const auto& keys = record.curve.GetKeys();
            // Written as k + 1 < size because size - 1 would wrap around for an empty list. The
            // negated comparison also catches NaN, for which <= is false.
            for (size_t k = 0; k + 1 < keys.size(); ++k)
                if (!(keys[k].time <= keys[k + 1].time))
                    found += std::string(kind) + " keys out of order; ";
            for (size_t k = 0; k < keys.size(); ++k)
                for (float f = -0.5f; f <= 1.5f; f += 0.125f)
                {
                    // The last key has no successor, so a distance of one second stands in for it.
                    // Times run from half a segment before each key to half a segment past the
                    // next: for keys at 0 and 0.5 that is -0.25 to 0.75.
                    const float next = k + 1 < keys.size() ? keys[k + 1].time : keys[k].time + 1.0f;
                    const float t = keys[k].time + (next - keys[k].time) * f;
                    // Near the end of the float range t itself can overflow. Such a time is
                    // skipped, as the question is what a finite time gives.
                    if (std::isfinite(t) && (!FiniteValue(record.curve.Evaluate(t)) || !FiniteValue(record.curve.EvaluateClamp(t))))
                        found += std::string(kind) + " sampled at " + std::to_string(t) + "; ";
                }
        }
    };
    sampleCurves(clip.m_RotationCurves, "rotation");
    sampleCurves(clip.m_EulerCurves, "Euler");
    sampleCurves(clip.m_PositionCurves, "position");
    sampleCurves(clip.m_ScaleCurves, "scale");
    sampleCurves(clip.m_FloatCurves, "float");
    for (const AnimationClip::PPtrCurve& record : clip.m_PPtrCurves)
        for (size_t k = 0; k < record.curve.size(); ++k)
            if (!std::isfinite(record.curve[k].time) || (k > 0 && record.curve[k].time < record.curve[k - 1].time))
                found += "object reference key; ";
    // The negated form rejects zero, negative numbers and NaN with one comparison; infinity needs
    // the second test.
    if (!(clip.m_SampleRate > 0.0f && std::isfinite(clip.m_SampleRate)))
        found += "sample rate; ";
    const std::pair<float, float> range = clip.GetRange();
    if (!std::isfinite(range.first) || !std::isfinite(range.second))
        found += "range; ";
    float start = 0.0f, stop = 0.0f;
    // Event times are held against the span of the remaining contents, events excluded, as an
    // event could otherwise justify itself by widening the span. When there is no span, they need
    // only be finite.
    const bool spanned = clip.GetSpanWithoutEvents(start, stop);
    for (const AnimationEvent& event : clip.m_Events)
        if (!std::isfinite(event.time) || (spanned && (event.time < start || event.time > stop)))
            found += "event at " + std::to_string(event.time) + "; ";
    // A dropped constant is an acceptable outcome and skips this part; one that was kept has to
    // sample cleanly.
    if (const ClipMuscleConstant* constant = clip.GetMuscleClipConstant())
    {
        memory::VantimAllocator heap(kMemAnimation);
        ClipSampleBuffer* buffer = CreateClipSampleBuffer(*constant, heap);
        // The cursor is created for the buffer's count and then used with it in each sample below,
        // so the two belong together.
        StreamedClipCursor* cursor = CreateStreamedClipCursor(*constant->m_Clip, buffer->count, heap);
        if (!std::isfinite(clip.GetDuration()))
            found += "duration; ";
        // A step of 1/16 is exact in binary, so the loop reaches 1.0 and takes 17 samples
        // including both ends of the clip.
        for (float p = 0.0f; p <= 1.0f; p += 0.0625f)
        {
            SampleMuscleClip(*constant, constant->m_StartTime + (constant->m_StopTime - constant->m_StartTime) * p, *cursor, *buffer);
            for (uint32_t i = 0; i < buffer->count; ++i)
                if (!std::isfinite(buffer->values[i]))
                    found += "muscle curve " + std::to_string(i) + "; ";
        }
        // The difference is tested and not just the ends: two huge finite values of opposite sign
        // overflow when subtracted.
        for (const ValueDelta& delta : constant->m_ValueArrayDelta)
            if (!std::isfinite(delta.m_Stop - delta.m_Start))
                found += "value delta; ";
        // Both go back to the heap that made them, and before that heap leaves the scope.
        DestroyStreamedClipCursor(cursor, heap);
        DestroyClipSampleBuffer(buffer, heap);
    }
    return found;
}
} // namespace

// Every stored field of a clip that the player computes with, each written
// with not a number, both infinities, both ends of the float range and a
// value out of its range: the clip read back is sound as the player will
// sample it, and whatever was refused is said in one line naming the clip.
TEST(AnimationClipTransfer, EveryStoredFieldWithAHostileValueLeavesASoundClipAndOneLine)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Slightly below the largest float, so it passes a plain finiteness test, yet doubling it
    // overflows. It probes the arithmetic behind the checks.
    constexpr float kHuge = 3.4e38f;
    using Write = std::function<void(AnimationClip&, float)>;
    struct Field
    {
        std::string name;
        Write write;
        // Besides the hostile five; NaN stands for none.
        float outOfRange;
    };
    std::vector<Field> fields;
    // The accessor is captured by value, because the stored writers are called long after this
    // lambda has returned.
    const auto addCurveFields = [&fields](const char* kind, auto curves) {
        // The first key sits at 0, so -1 on the second puts the keys out of order. The other three
        // rows pass NaN, which stands for no extra value.
        fields.push_back({std::string(kind) + " key time", [curves](AnimationClip& c, float v) { curves(c)[0].curve.GetKeys()[1].time = v; }, -1.0f});
        fields.push_back({std::string(kind) + " key value", [curves](AnimationClip& c, float v) { SetLane(curves(c)[0].curve.GetKeys()[1].value, v); }, kNaN});
        // The out slope of key 0 and the in slope of key 1 shape the same segment. The word
        // 'slope' in these names matters: the expectation at the end uses it to let +infinity pass
        // as a step.
        fields.push_back({std::string(kind) + " out slope", [curves](AnimationClip& c, float v) { SetLane(curves(c)[0].curve.GetKeys()[0].outSlope, v); }, kNaN});
        fields.push_back({std::string(kind) + " in slope", [curves](AnimationClip& c, float v) { SetLane(curves(c)[0].curve.GetKeys()[1].inSlope, v); }, kNaN});
    };
    // The return type has to be a reference. With plain auto the list would be copied and the
    // write would go into the copy, leaving the clip undamaged.
    addCurveFields("rotation", [](AnimationClip& c) -> auto& { return c.m_RotationCurves; });
    addCurveFields("Euler", [](AnimationClip& c) -> auto& { return c.m_EulerCurves; });
    addCurveFields("position", [](AnimationClip& c) -> auto& { return c.m_PositionCurves; });
    addCurveFields("scale", [](AnimationClip& c) -> auto& { return c.m_ScaleCurves; });
    addCurveFields("float", [](AnimationClip& c) -> auto& { return c.m_FloatCurves; });
    fields.push_back({"object reference key time", [](AnimationClip& c, float v) { c.m_PPtrCurves[0].curve[1].time = v; }, -1.0f});
    // Curve keys end at 0.5 and the constant at 2/30, so an event at 5 lies well outside the clip.
    fields.push_back({"event time", [](AnimationClip& c, float v) { c.m_Events[0].time = v; }, 5.0f});
    fields.push_back({"sample rate", [](AnimationClip& c, float v) { c.m_SampleRate = v; }, -30.0f});
    // The constant is looked up at each write, because each row works on a fresh clip with records
    // of its own.
    const auto constant = [](AnimationClip& c) { return c.GetMuscleClipConstantForEditing(); };
    // Takes a word position in the streamed data as laid out by FillConstant: 0 is the frame time
    // and 3 to 6 are the coefficients, which the loop below reaches as 3 + k.
    const auto word = [constant](AnimationClip& c, uint32_t at, float v) { std::memcpy(&constant(c)->m_Clip->m_StreamedClip.data[at], &v, 4); };
    fields.push_back({"streamed frame time", [word](AnimationClip& c, float v) { word(c, 0, v); }, kNaN});
    for (uint32_t k = 0; k < 4; ++k)
        fields.push_back({"streamed coefficient " + std::to_string(k), [word, k](AnimationClip& c, float v) { word(c, 3 + k, v); }, kNaN});
    fields.push_back({"dense sample", [constant](AnimationClip& c, float v) { constant(c)->m_Clip->m_DenseClip.m_SampleArray[4] = v; }, kNaN});
    fields.push_back({"dense begin time", [constant](AnimationClip& c, float v) { constant(c)->m_Clip->m_DenseClip.m_BeginTime = v; }, kNaN});
    fields.push_back({"dense sample rate", [constant](AnimationClip& c, float v) { constant(c)->m_Clip->m_DenseClip.m_SampleRate = v; }, -30.0f});
    fields.push_back({"constant value", [constant](AnimationClip& c, float v) { constant(c)->m_Clip->m_ConstantClip.data[0] = v; }, kNaN});
    fields.push_back({"value delta start", [constant](AnimationClip& c, float v) { constant(c)->m_ValueArrayDelta[3].m_Start = v; }, kNaN});
    fields.push_back({"value delta stop", [constant](AnimationClip& c, float v) { constant(c)->m_ValueArrayDelta[3].m_Stop = v; }, kNaN});
    fields.push_back({"start time", [constant](AnimationClip& c, float v) { constant(c)->m_StartTime = v; }, kNaN});
    fields.push_back({"stop time", [constant](AnimationClip& c, float v) { constant(c)->m_StopTime = v; }, kNaN});
    fields.push_back({"cycle offset", [constant](AnimationClip& c, float v) { constant(c)->m_CycleOffset = v; }, kNaN});
    fields.push_back({"level", [constant](AnimationClip& c, float v) { constant(c)->m_Level = v; }, kNaN});
    fields.push_back({"average speed", [constant](AnimationClip& c, float v) { constant(c)->m_AverageSpeed.x = v; }, kNaN});
    fields.push_back({"pose value", [constant](AnimationClip& c, float v) { constant(c)->m_DeltaPose.m_DoFArray[51] = v; }, kNaN});

    for (const Field& field : fields)
    {
        std::vector<float> values = {kNaN, kInf, -kInf, kHuge, -kHuge};
        // NaN cannot be found by comparing, hence isnan. It is among the five values already, so
        // using it as the marker for no sixth value loses no case.
        if (!std::isnan(field.outOfRange))
            values.push_back(field.outOfRange);
        for (const float value : values)
        {
            const std::string row = field.name + " = " + std::to_string(value);
            // A new pair of clips for each row keeps one damaged field from hiding or causing the
            // finding of another.
            ScopedClip clip("Table");
            FillEveryField(*clip);
            field.write(*clip, value);
            const Bytes bytes = WriteClip(*clip);
            ScopedClip back("Table");
            LogCapture log;
            ReadClip<BinaryReadTransfer>(bytes, *back);
            EXPECT_EQ(WhatIsNotSound(*back), "") << row;
            // Zero messages are allowed at this point, since a huge but finite value may be usable
            // in some fields. The stricter demand for exactly one follows for the values that have
            // to be refused.
            ASSERT_LE(log.Messages().size(), 1u) << row;
            if (!log.Messages().empty())
                EXPECT_EQ(log.Messages()[0].message.rfind("AnimationClip 'Table': ", 0), 0u) << row << ": " << log.Messages()[0].message;
            // Not a number anywhere is said; +infinity in a slope is a step.
            if (std::isnan(value) || value == -kInf || (value == kInf && field.name.find("slope") == std::string::npos))
                EXPECT_EQ(log.Messages().size(), 1u) << row;
        }
    }
}

TEST(AnimationClipTransfer, AStoredSampleRateThatIsNotPositiveIsRepairedWithOneLine)
{
    // Zero, a negative rate and NaN fail in different ways: the first would divide by zero, the
    // second would shorten the range and the third would spread into it.
    for (float rate : {0.0f, -30.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        ScopedClip sprites("Flip");
        sprites->m_SampleRate = rate;
        AnimationClip::PPtrCurve frames;
        frames.curve.push_back(AnimationClip::PPtrKeyframe{0.0f, PPtr<Object>()});
        frames.curve.push_back(AnimationClip::PPtrKeyframe{1.0f, PPtr<Object>()});
        sprites->m_PPtrCurves.push_back(frames);
        const Bytes bytes = WriteClip(*sprites);
        ScopedClip back("Flip");
        LogCapture log;
        ReadClip<BinaryReadTransfer>(bytes, *back);
        ASSERT_EQ(log.Messages().size(), 1u) << rate;
        EXPECT_NE(log.Messages()[0].message.find("AnimationClip 'Flip': its sample rate"), std::string::npos) << log.Messages()[0].message;
        // The rate is replaced by 60 and the clip keeps its curves. The range then uses the
        // repaired rate for the last frame, 1 + 1/60.
        EXPECT_EQ(back->m_SampleRate, 60.0f);
        EXPECT_FLOAT_EQ(back->GetRange().second, 1.0f + 1.0f / 60.0f);
    }
}

namespace
{
// Global because the hook is a plain function that gets no pointer to the test. It is cleared when
// a test starts and again before each walk.
std::vector<float> g_Fired;
bool RecordFiring(AnimationEvent& event, Norva::Component&, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    // The event's own time is recorded, not the moment of the walk, so a looping clip shows the
    // same number once for each pass.
    g_Fired.push_back(event.time);
    return true;
}

class EventWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is shared by the whole process, so the previous one is kept and put back in
        // TearDown; otherwise later tests would go on firing into this list.
        m_Previous = SetAnimationEventFirer(&RecordFiring);
        g_Fired.clear();
        m_Owner = static_cast<Norva::Component*>(Object::Produce(TypeOf<Norva::Component>(), 0, kMemBaseObject, kCreateOnMainThread));
    }
    void TearDown() override
    {
        SetAnimationEventFirer(m_Previous);
        DestroyObjectChecked(m_Owner);
    }
    // A clip of the given duration, looping or not, with events at the times.
    void Events(ScopedClip& clip, float duration, bool loop, std::initializer_list<float> times)
    {
        ClipMuscleConstant* constant = clip->CreateMuscleClipConstant();
        // The constant starts at 0 by default, so the stop time is the duration.
        constant->m_StopTime = duration;
        constant->m_LoopTime = loop;
        // Any size other than 0 will do; with 0 the clip would report no constant and the duration
        // and loop flag set here would not count.
        clip->m_MuscleClipSize = 1;
        for (float t : times)
        {
            AnimationEvent event;
            event.time = t;
            clip->m_Events.push_back(event);
        }
    }
    std::vector<float> Fired(ScopedClip& clip, bool negative, float from, float to)
    {
        // Cleared first, so the result belongs to this one walk.
        g_Fired.clear();
        clip->FireEventsBetween(*m_Owner, nullptr, nullptr, negative, from, to);
        return g_Fired;
    }
    AnimationEventFirer m_Previous = nullptr;
    Norva::Component* m_Owner = nullptr;
};
} // namespace

TEST_F(EventWalk, ForwardBackwardAndLoopedWalksFireTheCrossedEvents)
{
    ScopedClip once;
    Events(once, 2.0f, false, {0.5f, 1.0f});
    // The start of a step is left out and its end counts: 0.5 does not fire and 1.0 does. Two
    // steps that meet at an event therefore fire it once.
    EXPECT_EQ(Fired(once, false, 0.5f, 1.0f), std::vector<float>({1.0f}));
    // The same rule running backwards: the step leaves 1.0, which stays silent, and arrives at
    // 0.5, which fires.
    EXPECT_EQ(Fired(once, false, 1.0f, 0.5f), std::vector<float>({0.5f}));
    EXPECT_EQ(Fired(once, true, 0.5f, 1.0f), std::vector<float>());
    EXPECT_EQ(Fired(once, false, 0.7f, 0.7f), std::vector<float>());

    ScopedClip looping;
    Events(looping, 1.0f, true, {0.25f});
    // With a length of 1 the event falls at 0.25, 1.25, 2.25 and so on. Between 0.9 and 2.3 lie
    // the second and third of these, so it fires twice.
    EXPECT_EQ(Fired(looping, false, 0.9f, 2.3f), std::vector<float>({0.25f, 0.25f}));

    // No positive length: one pass, whatever the times.
    ScopedClip still;
    // A length of 0 cannot be divided into passes. The huge end time in the check would otherwise
    // ask for an endless number of them.
    Events(still, 0.0f, true, {0.0f});
    EXPECT_EQ(Fired(still, false, -1.0f, 1e30f), std::vector<float>({0.0f}));
    // Passes that end before the previous time are not walked.
    EXPECT_EQ(Fired(looping, false, 1e6f + 0.5f, 1e6f + 1.5f), std::vector<float>({0.25f}));
    // A frame crossing more passes than a few walks the last few, and says
    // so once for the clip however often it comes.
    LogCapture log;
    ScopedClip tiny;
    // At 0.25 a pass, a step from 0 to 1000 crosses 4000 passes, far more than the walk will visit
    // in one frame.
    Events(tiny, 0.25f, true, {0.125f});
    // The passes ending at 999.25, 999.5, 999.75 and 1000: the last one's
    // event lies past the current time.
    EXPECT_EQ(Fired(tiny, false, 0.0f, 1000.0f), std::vector<float>(3, 0.125f));
    EXPECT_EQ(Fired(tiny, false, 1000.0f, 2000.0f).size(), 3u);
    EXPECT_EQ(Fired(tiny, false, 2000.0f, 1000.0f).size(), 0u);
    // Floats near 3e38 lie far more than 0.25 apart, so single passes can no longer be told from
    // each other by their times. The walk must still come to an end, and it fires four events.
    EXPECT_EQ(Fired(tiny, false, 0.0f, 3e38f).size(), 4u);
    // Several of the steps above were cut short, and the clip reports just the first, which is why
    // the text names 0 and 1000.
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].message.find("AnimationClip 'Walk': events between 0 and 1000"), std::string::npos) << log.Messages()[0].message;
}

namespace
{
// Clip data as version 3 and 5 writers stored it: the compression flag
// under its old name, the old animation type instead of the legacy flag.
struct OldClip
{
    int version = 3;
    std::string name = "Old";
    bool useCompression = false;
    bool highQuality = true;
    std::vector<AnimationClip::FloatCurve> floatCurves;
    float sampleRate = 24.0f;
    int32_t animationType = 2;
    bool storeAnimationType = true;

    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes first, as the reader picks its upgrade steps by it. The fields that
        // follow use the old names, and those names end up in the type tree.
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(useCompression, "m_UseCompression");
        transfer.Transfer(highQuality, "m_UseHighQualityCurve");
        // Two one-byte flags precede this point, so padding brings the curve count back to a
        // multiple of four.
        transfer.Align();
        transfer.Transfer(floatCurves, "m_FloatCurves");
        transfer.Transfer(sampleRate, "m_SampleRate");
        // The same function describes the tree and writes the bytes, so leaving the field out here
        // removes it from both and they still agree.
        if (storeAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

// The tree is built from the object and not from the type alone, because its version and its
// optional field vary between cases.
void ConvertClip(OldClip& old, AnimationClip& clip)
{
    const TypeTree tree = BuildTypeTree(old, "AnimationClip");
    ConvertValue(WriteValue(old), tree, clip, "AnimationClip");
}

// A curve with one key, enough for the tests of renaming, which look at the attribute.
AnimationClip::FloatCurve AnimatorCurve(const char* attribute)
{
    AnimationClip::FloatCurve curve;
    curve.attribute = attribute;
    curve.classID = 95;
    curve.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    return curve;
}

// A version 1 constant: the loop flag in m_LoopBlend, an index array of 150
// entries and six goals.
struct OldGoals
{
    xform root;
    float3 lookAt;
    float4 lookAtWeight;
    // Room for six goals, two more than the current pose keeps, so the stored count can exceed
    // what the reader holds.
    static_vector<HumanGoal, 6> goals;

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(root, "m_RootX");
        transfer.Transfer(lookAt, "m_LookAtPosition");
        transfer.Transfer(lookAtWeight, "m_LookAtWeight");
        transfer.Transfer(goals, "m_GoalArray");
    }
};

struct OldConstant
{
    OldGoals pose;
    static_vector<int32_t, 155> indices;
    // The two flags are set to opposite values, so a loop flag of true after reading can come only
    // from m_LoopBlend.
    bool loopTime = false;
    bool loopBlend = true;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pose, "m_DeltaPose");
        transfer.Transfer(indices, "m_IndexArray");
        transfer.Transfer(loopTime, "m_LoopTime");
        transfer.Transfer(loopBlend, "m_LoopBlend");
    }
};
} // namespace

TEST(AnimationClipTransfer, OlderClipsAreUpgradedAsTheyAreRead)
{
    {
        // Version 3 without humanoid curves: motion curves become root curves.
        OldClip old;
        old.useCompression = true;
        // One motion curve and one unrelated curve: the first is renamed to RootT.y, and the
        // second shows that other names are left alone.
        old.floatCurves = {AnimatorCurve("MotionT.y"), AnimatorCurve("m_Speed")};
        ScopedClip clip;
        ConvertClip(old, *clip);
        ASSERT_EQ(clip->m_FloatCurves.size(), 2u);
        EXPECT_EQ(clip->m_FloatCurves[0].attribute, "RootT.y");
        EXPECT_EQ(clip->m_FloatCurves[1].attribute, "m_Speed");
        EXPECT_TRUE(clip->m_Compressed) << "m_UseCompression is read as m_Compressed";
        EXPECT_FALSE(clip->m_Legacy) << "animation type 2";
        EXPECT_EQ(clip->m_SampleRate, 24.0f);
    }
    {
        // Humanoid curves keep the motion names; no stored type means legacy.
        OldClip old;
        // The second attribute is a humanoid one, and its presence in the list is enough to stop
        // the renaming of the first.
        old.floatCurves = {AnimatorCurve("MotionT.y"), AnimatorCurve("Spine Front-Back")};
        old.storeAnimationType = false;
        ScopedClip clip;
        ConvertClip(old, *clip);
        EXPECT_EQ(clip->m_FloatCurves[0].attribute, "MotionT.y");
        EXPECT_TRUE(clip->m_Legacy);
    }
    {
        // Version 5 leaves the names as stored.
        OldClip old;
        old.version = 5;
        // Type 1 is read as legacy, where type 2 in the first case was not.
        old.animationType = 1;
        old.floatCurves = {AnimatorCurve("MotionT.y")};
        ScopedClip clip;
        ConvertClip(old, *clip);
        EXPECT_EQ(clip->m_FloatCurves[0].attribute, "MotionT.y");
        EXPECT_TRUE(clip->m_Legacy);
    }
}

TEST(ClipMuscleConstantTransfer, VersionOneLoopsAndShortOrLongStaticArraysConvert)
{
    OldConstant old;
    // The old count of 150 is smaller than the current array of 155. The value 3 differs from the
    // default -1, so the boundary between read and untouched entries is visible at 149 and 150.
    for (int i = 0; i < 150; ++i)
        old.indices.push_back(3);
    for (int i = 0; i < 6; ++i)
    {
        HumanGoal goal;
        // Each goal's weight is its own index, which shows that goal 3 is really the fourth stored
        // one and that the last two did not replace it.
        goal.m_WeightT = float(i);
        old.pose.goals.push_back(goal);
    }
    const TypeTree tree = BuildTypeTree(old, "ClipMuscleConstant");
    // There is no clip here, so the test supplies the allocator itself. It owns the constant's
    // memory and has to outlive the checks below.
    memory::ChainedAllocator allocator;
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    {
        // The read takes blob memory from the allocator in scope, so the scope has to be open
        // during the conversion and can close right after it.
        BlobAllocatorScope scope(&allocator);
        ConvertValue(WriteValue(old), tree, *constant, "ClipMuscleConstant");
    }
    EXPECT_TRUE(constant->m_LoopTime) << "m_LoopTime takes m_LoopBlend";
    EXPECT_EQ(constant->m_IndexArray[149], 3);
    EXPECT_EQ(constant->m_IndexArray[150], -1);
    EXPECT_EQ(constant->m_IndexArray[154], -1);
    EXPECT_EQ(constant->m_DeltaPose.m_GoalArray[3].m_WeightT, 3.0f) << "the first four goals are kept";
    // The old layout has no stop time, so the default of one second stays in place.
    EXPECT_EQ(constant->m_StopTime, 1.0f);
}

TEST(ClipMuscleConstantBlob, AConstantCopiedIntoOneBlockResolvesAfterEveryMove)
{
    ScopedClip clip;
    FillConstant(*clip);
    const ClipMuscleConstant& source = *clip->GetMuscleClipConstant();
    memory::VantimAllocator heap(kMemAnimation);
    // The block and its size are passed by reference. Null and 0 mean there is none yet;
    // afterwards they describe the allocation, which the caller has to free.
    void* block = nullptr;
    uint64_t blockSize = 0;
    ClipMuscleConstant* copy = CopyClipMuscleConstant(source, heap, block, blockSize);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);

    // Moved again as raw bytes to another 16-aligned place.
    std::vector<uint8_t> elsewhere(blockSize + 32);
    uint8_t* moved = reinterpret_cast<uint8_t*>(memory::AlignUp(reinterpret_cast<uintptr_t>(elsewhere.data()), 16));
    // A raw byte copy works only if the constant's references are stored relative to themselves.
    // Absolute addresses would go on pointing into the first block.
    std::memcpy(moved, copy, blockSize);
    for (const ClipMuscleConstant* c : {static_cast<const ClipMuscleConstant*>(copy), reinterpret_cast<const ClipMuscleConstant*>(moved)})
    {
        ASSERT_NE(c->m_Clip.Get(), nullptr);
        EXPECT_EQ(GetClipCurveCount(*c), 4u);
        EXPECT_EQ(c->m_Clip->m_DenseClip.m_SampleArray[5], 2.5f);
        EXPECT_EQ(c->m_Clip->m_ConstantClip.data[0], 4.0f);
        EXPECT_EQ(c->m_Clip->m_Binding->m_ValueArray[3].m_ID, 103u);
        ASSERT_EQ(c->m_ValueArrayDelta.count, 4u);
        EXPECT_EQ(c->m_ValueArrayDelta[3].m_Stop, 4.0f);
        EXPECT_TRUE(c->m_ValueArrayReferencePose.data.IsNull()) << "count 0 stays null";
        EXPECT_EQ(c->m_DeltaPose.m_DoFArray[51], -1.5f);
        EXPECT_EQ(c->m_IndexArray[7], 1);
        EXPECT_TRUE(c->m_LoopTime);
        const uint8_t* start = reinterpret_cast<const uint8_t*>(c);
        const uint8_t* samples = reinterpret_cast<const uint8_t*>(c->m_Clip->m_DenseClip.m_SampleArray.begin());
        // Values alone would not reveal a reference into the other copy, since both hold the same
        // numbers. This check does, by comparing the address with the block the constant itself
        // lies in.
        EXPECT_TRUE(samples > start && samples < start + blockSize) << "every target lies inside the block";
    }
    // A copy of the same size reuses the holder's block.
    void* before = block;
    EXPECT_NE(CopyClipMuscleConstant(source, heap, block, blockSize), nullptr);
    EXPECT_EQ(block, before);
    // One free covers both copies: the second call reused the block, and the records inside it are
    // not freed one by one.
    heap.Deallocate(block);
}

// A clip's users: each is kept once, and one that went away since the last
// change is dropped when the clip next tells its users (a rename, a load).
TEST(AnimationClipUsers, EachUserIsKeptOnceAndOneThatWentAwayIsDroppedAtTheNextChange)
{
    ScopedClip clip("Walk");
    GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    GameObject* gone = CreateGameObject("Gone", "Transform", nullptr);
    clip->AddUser(*kept->GetTransform());
    // The second registration of the same transform must not count; the total below is 2, not 3.
    clip->AddUser(*kept->GetTransform());
    clip->AddUser(*gone->GetTransform());
    EXPECT_EQ(clip->GetUserCount(), 2u);

    // The same name is no change: nobody is told and nothing is dropped.
    DestroyObjectChecked(gone);
    // The count still includes the destroyed object after this call, so the number of users can be
    // higher than the number still alive.
    clip->SetName("Walk");
    EXPECT_EQ(clip->GetUserCount(), 2u);
    // A real change of name goes through the list of users, and that pass is what drops the
    // destroyed one.
    clip->SetName("Run");
    EXPECT_EQ(clip->GetUserCount(), 1u);
    // A load tells the users as well. The remaining one is alive and must not be lost in the
    // process.
    clip->AwakeAfterLoad(0);
    EXPECT_EQ(clip->GetUserCount(), 1u);

    // One removal is enough although the transform was added twice, because it was entered once.
    clip->RemoveUser(*kept->GetTransform());
    EXPECT_EQ(clip->GetUserCount(), 0u);
    DestroyObjectChecked(kept);
}
