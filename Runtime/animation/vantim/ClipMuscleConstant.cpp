/*
 * Serializes a clip's muscle constant, copies it into offset blobs and checks one before use. The
 * Transfer methods nest: the clip constant transfers its delta pose, which in turn transfers goals
 * and hand poses. ValidateClipMuscleConstant is the entry point for checking. It tests the curve
 * count and times first, then the streamed data through CheckStream, the dense layout, the plain
 * values through CheckClipValues, and last the arrays that must agree with the curve count. It
 * stops at the first failure and leaves its description in reason.
 */
#include "Runtime/animation/vantim/ClipMuscleConstant.h"

#include <cmath>
#include <cstring>

#include "Runtime/animation/vantim/ClipValueRules.h"
#include "Runtime/animation/vantim/OffsetBlobTransfer.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace vantim
{
// The order of the calls and the name strings make up the serialized form, here and in the
// Transfer methods below, so a change to either affects data already written.
template<class TransferFunction>
void HumanGoal::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
    transfer.Transfer(m_HintT, "m_HintT", kMetaAABBVector);
    transfer.Transfer(m_HintWeightT, "m_HintWeightT");
}

template<class TransferFunction>
void HandPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GrabX, "m_GrabX");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
}

template<class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition", kMetaAABBVector);
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight", kMetaAABBVector);
    transfer.Transfer(m_GoalArray, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_TDoFArray, "m_TDoFArray");
}

template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    // Raise this when the layout changes; the conversion of older data further down is keyed to
    // it.
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_StopX, "m_StopX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed", kMetaAABBVector);
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    transfer.Transfer(m_IndexArray, "m_IndexArray");
    transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
    transfer.Transfer(m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    // Both loop flags have to be transferred before the conversion below, which overwrites the
    // first with the second; an earlier copy would be lost again.
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Version 1 data kept the loop flag in the loop-blend field.
    if constexpr (TransferFunction::kIsConverting)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LoopTime = m_LoopBlend;
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Pads after the run of flags so that whatever comes next starts aligned.
    transfer.Align();
}

// The Transfer bodies are templates defined in this source file, so code elsewhere can link only
// to what is instantiated here. A new type with a Transfer needs its own line.
NORVA_INSTANTIATE_VANTIM_TRANSFER(HumanGoal)
NORVA_INSTANTIATE_VANTIM_TRANSFER(HandPose)
NORVA_INSTANTIATE_VANTIM_TRANSFER(HumanPose)
NORVA_INSTANTIATE_VANTIM_TRANSFER(ClipMuscleConstant)

bool WriteClipMuscleConstantBlob(const ClipMuscleConstant& constant, dynamic_array<uint8_t>& blob)
{
    return WriteOffsetBlob(constant, blob);
}

ClipMuscleConstant* CopyClipMuscleConstant(const ClipMuscleConstant& constant, memory::Allocator& allocator, void*& block, uint64_t& blockSize)
{
    return CopyIntoOffsetBlob(constant, allocator, block, blockSize);
}

// Adds the streamed, dense and constant curves: 3, 2 and 1 make 6. The first term is widened so
// that the sum cannot wrap in 32 bits. A constant without a clip has 0 curves.
uint64_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    return uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.data.count;
}

namespace
{
// An empty range passes, here and in AllSound.
bool AllFinite(const float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Stricter than AllFinite, as it also turns down finite values that are too large. It is used for
// curve data, while root and pose values need only be finite.
bool AllSound(const float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (!IsSoundClipValue(values[i]))
            return false;
    return true;
}

// The cubic a streamed key starts holds until the curve's next key, the
// last one until the clip's stop time: each is checked over that span.
struct StreamedSegment
{
    float time;
    float coefficients[4];
};

// Walks the word stream frame by frame. A frame is a time, a key count and five words per key: the
// curve and four coefficients, so two keys take 2 + 2 * 5 = 12 words. For each curve the latest
// key is kept open until the next one shows how long its cubic runs. With keys at 0 and 0.5 and a
// stop time of 2, the spans checked are 0.5 and 1.5.
bool CheckStream(const StreamedClip& streamed, float stopTime, std::string& reason)
{
    const uint32_t* words = streamed.data.begin();
    const uint64_t count = streamed.data.count;
    dynamic_array<StreamedSegment> open(kMemTempAlloc);
    dynamic_array<uint8_t> started(kMemTempAlloc);
    // The segments start out uninitialized, so one may be read only once its started flag, which
    // begins at 0, is set. Running out of memory fails the check rather than skipping it.
    if (!open.resize_uninitialized(streamed.curveCount) || !started.resize_initialized(streamed.curveCount))
    {
        reason = "no room to check its streamed curves";
        return false;
    }
    // The cubic is judged over the time since its key. A last key that lies after the stop time
    // would give a negative span, which is raised to 0.
    const auto segmentFails = [&](uint32_t curve, float end) {
        const StreamedSegment& s = open[curve];
        return !IsSoundClipSegment(s.coefficients[0], s.coefficients[1], s.coefficients[2], s.coefficients[3], std::max(0.0f, end - s.time));
    };
    uint64_t at = 0;
    // Lies below every finite time, so the first frame has no earlier one to follow.
    float previousTime = -INFINITY;
    while (at < count)
    {
        // Both header words must be there before they are read, and the subtraction of 2 in the
        // key test below relies on it.
        if (count - at < 2)
        {
            reason = "a streamed frame is cut short";
            return false;
        }
        float time;
        // Copies the bits, since the stream stores floats in unsigned words.
        std::memcpy(&time, &words[at], sizeof(float));
        // The count comes from the data, so it is widened before the multiplication: 858993460
        // keys times 5 would wrap to 4 in 32 bits and seem to fit.
        const uint32_t keys = words[at + 1];
        // The walk takes every frame as holding a key.
        if (keys == 0 || uint64_t(keys) * 5 > count - at - 2)
        {
            reason = Format("streamed frame at word %llu holds %u keys that do not fit the data", (unsigned long long)at, keys);
            return false;
        }
        if (!IsSoundKeyTime(previousTime, time))
        {
            reason = "streamed frames are not in ascending finite time";
            return false;
        }
        previousTime = time;
        at += 2;
        // Moves on five words per key, so at stands on the next frame's header when the loop ends.
        // The size test above keeps all of these reads inside the data.
        for (uint32_t k = 0; k < keys; ++k, at += 5)
        {
            const uint32_t curve = words[at];
            // The curve number indexes both work arrays, so it is checked before either is
            // touched.
            if (curve >= streamed.curveCount)
            {
                reason = Format("a streamed key names curve %u of %u", curve, streamed.curveCount);
                return false;
            }
            // The earlier segment has to be checked before the new key overwrites it, as only now
            // is its end known.
            if (started[curve] != 0 && segmentFails(curve, time))
            {
                reason = Format("a streamed segment of curve %u whose values are not finite or too large", curve);
                return false;
            }
            started[curve] = 1;
            open[curve].time = time;
            std::memcpy(open[curve].coefficients, &words[at + 1], sizeof(open[curve].coefficients));
        }
    }
    // Each curve's last segment has no key after it and is checked up to the stop time. Curves
    // without a key have nothing stored and are skipped.
    for (uint32_t curve = 0; curve < streamed.curveCount; ++curve)
        if (started[curve] != 0 && segmentFails(curve, stopTime))
        {
            reason = Format("a streamed segment of curve %u whose values are not finite or too large", curve);
            return false;
        }
    return true;
}

bool AllFinite(const float3& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool AllFinite(const float4& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w);
}

bool AllFinite(const xform& value)
{
    return AllFinite(value.t) && AllFinite(value.q) && AllFinite(value.s);
}

// The finger array is tested over its full capacity, whether or not a clip animates every entry.
bool AllFinite(const HandPose& hand)
{
    return AllFinite(hand.m_GrabX) && AllFinite(hand.m_DoFArray.begin(), hand.m_DoFArray.capacity()) && std::isfinite(hand.m_Override) &&
           std::isfinite(hand.m_CloseOpen) && std::isfinite(hand.m_InOut) && std::isfinite(hand.m_Grab);
}

// Covers all goals with their hints and all translation offsets, so a single bad component fails
// the whole pose.
bool AllFinite(const HumanPose& pose)
{
    if (!AllFinite(pose.m_RootX) || !AllFinite(pose.m_LookAtPosition) || !AllFinite(pose.m_LookAtWeight) || !AllFinite(pose.m_LeftHandPose) ||
        !AllFinite(pose.m_RightHandPose) || !AllFinite(pose.m_DoFArray.begin(), pose.m_DoFArray.capacity()))
        return false;
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (!AllFinite(goal.m_X) || !std::isfinite(goal.m_WeightT) || !std::isfinite(goal.m_WeightR) || !AllFinite(goal.m_HintT) ||
            !std::isfinite(goal.m_HintWeightT))
            return false;
    for (const float3& value : pose.m_TDoFArray)
        if (!AllFinite(value))
            return false;
    return true;
}

// A value that is not finite would reach the Transforms the clip drives.
bool CheckClipValues(const ClipMuscleConstant& constant, std::string& reason)
{
    // Tested for being finite only; the size limit applies to the curve values further down.
    if (!AllFinite(constant.m_DeltaPose) || !AllFinite(constant.m_StartX) || !AllFinite(constant.m_StopX) || !AllFinite(constant.m_LeftFootStartX) ||
        !AllFinite(constant.m_RightFootStartX) || !AllFinite(constant.m_AverageSpeed))
    {
        reason = "a root, foot or pose value that is not finite";
        return false;
    }
    for (const ValueDelta& delta : constant.m_ValueArrayDelta)
        if (!IsSoundClipValue(delta.m_Start) || !IsSoundClipValue(delta.m_Stop))
        {
            reason = "a value delta that is not finite or too large";
            return false;
        }
    if (!AllSound(constant.m_ValueArrayReferencePose.begin(), constant.m_ValueArrayReferencePose.count))
    {
        reason = "a reference value that is not finite or too large";
        return false;
    }
    // A constant without a clip has no samples to test. Streamed coefficients are not covered
    // here, because CheckStream judges them over their time span.
    if (const Clip* clip = constant.m_Clip.Get())
    {
        if (!std::isfinite(clip->m_DenseClip.m_BeginTime) || !AllSound(clip->m_DenseClip.m_SampleArray.begin(), clip->m_DenseClip.m_SampleArray.count))
        {
            reason = "a dense sample that is not finite or too large";
            return false;
        }
        if (!AllSound(clip->m_ConstantClip.data.begin(), clip->m_ConstantClip.data.count))
        {
            reason = "a constant value that is not finite or too large";
            return false;
        }
    }
    return true;
}
} // namespace

// Returns true only if every test passes; reason is written on failure alone. boundCurveCount is
// the number of curves the caller's bindings cover.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, uint64_t boundCurveCount, std::string& reason)
{
    const uint64_t curves = GetClipCurveCount(constant);
    // The limit comes first, before any work that grows with the number of curves.
    if (curves > kMaxClipCurveCount)
    {
        reason = Format("%llu curves, more than %llu", (unsigned long long)curves, (unsigned long long)kMaxClipCurveCount);
        return false;
    }
    // The stop time must be known to be finite before CheckStream uses it as the end of the last
    // segments.
    if (!std::isfinite(constant.m_StartTime) || !std::isfinite(constant.m_StopTime) || !std::isfinite(constant.m_CycleOffset) ||
        !std::isfinite(constant.m_Level) || !std::isfinite(constant.m_OrientationOffsetY) || !std::isfinite(constant.m_AverageAngularSpeed))
    {
        reason = "a time, offset or speed that is not finite";
        return false;
    }
    if (const Clip* clip = constant.m_Clip.Get())
    {
        if (!CheckStream(clip->m_StreamedClip, constant.m_StopTime, reason))
            return false;
        const DenseClip& dense = clip->m_DenseClip;
        // Ruled out before the cast to unsigned below, which would turn -1 into 4294967295 frames.
        if (dense.m_FrameCount < 0)
        {
            reason = "a negative dense frame count";
            return false;
        }
        // Multiplied in 64 bits so that a large product cannot wrap to a matching count. 30 frames
        // of 4 curves need exactly 120 samples; more is refused just as fewer is.
        const uint64_t samples = dense.m_CurveCount == 0 ? 0 : uint64_t(uint32_t(dense.m_FrameCount)) * dense.m_CurveCount;
        if (dense.m_SampleArray.count != samples)
        {
            reason = Format("%u dense samples for %d frames of %u curves", dense.m_SampleArray.count, dense.m_FrameCount, dense.m_CurveCount);
            return false;
        }
        // The rate matters only when there is more than one frame to step between. A rate that is
        // not a number fails the comparison and is refused too.
        if (dense.m_FrameCount > 1 && !(dense.m_SampleRate > 0.0f && std::isfinite(dense.m_SampleRate)))
        {
            reason = "a dense sample rate that is not positive";
            return false;
        }
        // The binding is optional and may name fewer values than there are curves, but not more.
        if (const ValueArrayConstant* binding = clip->m_Binding.Get())
            if (binding->m_ValueArray.count > curves)
            {
                reason = Format("%u bound values for %llu curves", binding->m_ValueArray.count, (unsigned long long)curves);
                return false;
            }
    }
    if (!CheckClipValues(constant, reason))
        return false;
    // -1 marks a slot without a curve. With 6 curves, -1 to 5 pass, while -2 and 6 are refused.
    for (int32_t index : constant.m_IndexArray)
        if (index < -1 || (index >= 0 && uint64_t(index) >= curves))
        {
            reason = Format("an attribute slot names curve %d of %llu", index, (unsigned long long)curves);
            return false;
        }
    // Deltas are all or nothing: either none, or one for every curve, so that a curve's number can
    // index them directly.
    if (constant.m_ValueArrayDelta.count != 0 && constant.m_ValueArrayDelta.count != curves)
    {
        reason = Format("%u value deltas for %llu curves", constant.m_ValueArrayDelta.count, (unsigned long long)curves);
        return false;
    }
    // The same rule for the reference values, which may be absent even when the deltas are
    // present.
    if (constant.m_ValueArrayReferencePose.count != 0 && constant.m_ValueArrayReferencePose.count != curves)
    {
        reason = Format("%u reference values for %llu curves", constant.m_ValueArrayReferencePose.count, (unsigned long long)curves);
        return false;
    }
    // Unlike the two arrays above, 0 is accepted here only for a clip without curves.
    if (boundCurveCount != curves)
    {
        reason = Format("bindings of %llu curves for %llu curves", (unsigned long long)boundCurveCount, (unsigned long long)curves);
        return false;
    }
    return true;
}
} // namespace vantim
