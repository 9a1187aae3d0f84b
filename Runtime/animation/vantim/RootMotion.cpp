/*
 * Derives a clip's root motion for one time step from its sampled curves, and blends the resulting
 * records. ComputeClipRootMotion builds motion frames at the previous and current times, takes the
 * movement between them and turns it into velocities, a body root relative to the motion, and foot
 * movement. For a weighted blend a record is first cleared to zero rotations, then accumulated per
 * source, and finally normalized with the weight sum; skipping either end leaves rotations biased
 * or not of unit length. Copying, accumulating, normalizing and interpolating all use the same
 * rule for which parts of a record take part, so the flags and mask must agree across one blend.
 */
#include "Runtime/animation/vantim/RootMotion.h"

#include <cmath>
#include <utility>

#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
// Bits 0-31 are in word0, 32-63 in word1, the rest in word2. Bit 53, for example, is bit 21 of
// word1.
bool MaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    const uint32_t word = bit < 32 ? mask.word0 : bit < 64 ? mask.word1 : mask.word2;
    return ((word >> (bit % 32)) & 1u) != 0;
}

struct Parts
{
    bool root;
    bool target;
    bool leftFoot;
    bool rightFoot;
    bool horizontal;
};

// Root motion or a human body bit is enough for the root part, while the target needs the body bit
// itself. The feet depend on mask bits 53 and 54, and the horizontal weight on the human flag
// alone, whatever the mask says.
Parts PresentParts(bool rootMotion, bool human, const HumanPoseMask& mask)
{
    const bool body = human && MaskBit(mask, 0);
    return {rootMotion || body, body, human && MaskBit(mask, 53), human && MaskBit(mask, 54), human};
}

float4 Add4(const float4& a, const float4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float4 Scale4(const float4& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}

float3 Lerp3(const float3& a, const float3& b, float t)
{
    return Add(a, Scale3(Sub(b, a), t));
}

float4 Lerp4(const float4& a, const float4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// The source rotation turned to the accumulated one's hemisphere.
float4 Aligned(const float4& accumulated, const float4& source)
{
    // q and -q are the same rotation, but summing or interpolating them would cancel out. A
    // negative dot product means opposite hemispheres, so the source is negated first.
    return std::signbit(Dot4(accumulated, source)) ? Scale4(source, -1.0f) : source;
}

// Leaves the rotation as a raw weighted sum, which is no valid rotation until NormalizeRotation
// has run. Scale is not accumulated.
void AccumulateXform(xform& destination, const xform& source, float w)
{
    destination.t = Add(destination.t, Scale3(source.t, w));
    destination.q = Add4(destination.q, Scale4(Aligned(destination.q, source.q), w));
}

void NormalizeRotation(float4& q, float weightSum)
{
    // Weight short of 1 is filled with the identity rotation: a sum of 0.25 adds 0.75 to w,
    // pulling the result towards no rotation. With no contributions at all, the zero quaternion
    // becomes the identity. A sum of 1 or more adds nothing.
    const float missing = std::fmin(std::fmax(1.0f - weightSum, 0.0f), 1.0f);
    q = NormalizeQuaternion({q.x, q.y, q.z, q.w + missing});
}

void LerpXform(xform& destination, const xform& source, float t)
{
    destination.t = Lerp3(destination.t, source.t, t);
    destination.s = Lerp3(destination.s, source.s, t);
    destination.q = NormalizeQuaternion(Lerp4(destination.q, Aligned(destination.q, source.q), t));
}

xform* RootPartXforms(RootMotionRecord& record, int index)
{
    // The order must match RootPartXform below, since callers pair the two by index. The index is
    // not checked and has to be 0-3.
    xform* xforms[] = {&record.bodyRoot, &record.motion, &record.motionStart, &record.motionStop};
    return xforms[index];
}

const xform& RootPartXform(const RootMotionRecord& record, int index)
{
    const xform* xforms[] = {&record.bodyRoot, &record.motion, &record.motionStart, &record.motionStop};
    return *xforms[index];
}

float4 Vec4(const float3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

// Two steps: the slot gives a curve number, the curve number gives the value. A slot past the
// capacity, a negative curve or a curve past the sample count yields the caller's default instead.
float Sampled(const ClipMuscleConstant& clip, const ClipSampleBuffer& samples, uint32_t slot, float unmapped)
{
    const int32_t curve = slot < clip.m_IndexArray.capacity() ? clip.m_IndexArray[slot] : -1;
    return curve >= 0 && uint32_t(curve) < samples.count ? samples.values[curve] : unmapped;
}

// The same slot mapping as Sampled, but it reads the clip's stored value at its start or stop, so
// no sampling is needed for the two ends.
float DeltaValue(const ClipMuscleConstant& clip, uint32_t slot, bool stop, float unmapped)
{
    const int32_t curve = slot < clip.m_IndexArray.capacity() ? clip.m_IndexArray[slot] : -1;
    if (curve < 0 || uint32_t(curve) >= clip.m_ValueArrayDelta.size())
        return unmapped;
    const ValueDelta& delta = clip.m_ValueArrayDelta[uint32_t(curve)];
    return stop ? delta.m_Stop : delta.m_Start;
}

template<class Read>
xform GroupXform(Read&& read, uint32_t slot)
{
    // Seven consecutive slots hold translation x, y, z and then rotation x, y, z, w. Slot 7, for
    // example, reads translation from 7-9 and rotation from 10-13. Only w defaults to 1, so a
    // wholly unmapped group is the identity rotation at the origin.
    xform x;
    x.t = {read(slot, 0.0f), read(slot + 1, 0.0f), read(slot + 2, 0.0f), 0.0f};
    x.q = NormalizeQuaternion({read(slot + 3, 0.0f), read(slot + 4, 0.0f), read(slot + 5, 0.0f), read(slot + 6, 1.0f)});
    return x;
}

xform SampledXform(const ClipMuscleConstant& clip, const ClipSampleBuffer& samples, uint32_t slot)
{
    return GroupXform([&](uint32_t s, float unmapped) { return Sampled(clip, samples, s, unmapped); }, slot);
}

xform ClipDeltaXform(const ClipMuscleConstant& clip, uint32_t slot, bool stop)
{
    return GroupXform([&](uint32_t s, float unmapped) { return DeltaValue(clip, s, stop, unmapped); }, slot);
}

// Slots index the array directly, without the capacity check Sampled makes, so callers must pass
// slots inside it.
bool AnyMapped(const ClipMuscleConstant& clip, const uint32_t* slots, int count)
{
    for (int i = 0; i < count; ++i)
        if (clip.m_IndexArray[slots[i]] != -1)
            return true;
    return false;
}

// Dropping x and z and normalizing keeps only the turn about the Y axis, so a leaning body still
// gives an upright motion frame.
float4 VerticalTwist(const float4& q)
{
    return NormalizeQuaternion({0.0f, q.y, 0.0f, q.w});
}

// The root relative to the motion, without scale.
xform RootRelativeToMotion(const xform& motion, const xform& root)
{
    xform result;
    const float4 inverse = QuaternionConjugate(motion.q);
    result.t = Rotate(inverse, Sub(root.t, motion.t));
    result.q = QuaternionMultiply(inverse, root.q);
    return result;
}

// Each foot takes seven slots in the GroupXform layout: 14-20 for the left, 21-27 for the right.
constexpr uint32_t kLeftFootSlot = 14;
constexpr uint32_t kRightFootSlot = 21;

// The height of a foot at the clip's stop: its start xform carried back by
// its goal's change over the clip, then by the root's stop xform.
float FootAtStop(const ClipMuscleConstant& clip, const xform& footStart, const xform& footDelta)
{
    // This is the translation of the inverse of footDelta: the negated offset turned by the
    // conjugate rotation.
    const float3 back = Rotate(QuaternionConjugate(footDelta.q), Scale3(footDelta.t, -1.0f));
    const float3 point = Add(footStart.t, Rotate(footStart.q, back));
    return Add(clip.m_StopX.t, Rotate(clip.m_StopX.q, Mul(clip.m_StopX.s, point))).y;
}

// Across the YZ plane.
xform MirrorXform(const xform& x)
{
    xform result = x;
    result.t.x = -x.t.x;
    result.q = {x.q.x, -x.q.y, -x.q.z, x.q.w};
    return result;
}

// How a foot moved from the previous to the current motion frame, and how fast.
void FootMovement(const xform& previous, const xform& current, const xform& delta, float dt, xform& movement, float& translationSpeed, float& rotationSpeed)
{
    // The current foot is in the current motion frame; delta carries it into the previous one, so
    // that both ends are compared in the same space. Callers must pass a non-zero dt.
    movement = Relative(previous, Compose(delta, current));
    const float3& t = movement.t;
    translationSpeed = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z) / dt;
    const float4& q = movement.q;
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    // Each axis gets its own angle, twice the arctangent of its component over w. A quarter turn
    // about Y has y = w = 0.7071, giving atan(1) * 2 = 1.5708; over 0.5 seconds that is a speed of
    // 3.1416 radians per second. The floor on w keeps a half turn from dividing by zero.
    const float ax = 2.0f * std::atan(q.x / w), ay = 2.0f * std::atan(q.y / w), az = 2.0f * std::atan(q.z / w);
    rotationSpeed = std::sqrt(ax * ax + ay * ay + az * az) / dt;
}

xform PartialXform(const xform& x, float u)
{
    xform result;
    result.t = Scale3(x.t, u);
    // Scales the tangent of the half angle, not the angle: u = 0 gives no rotation and u = 1 the
    // whole one, but half of a 90 degree turn comes out as about 53 degrees.
    result.q = NormalizeQuaternion({u * x.q.x, u * x.q.y, u * x.q.z, x.q.w});
    return result;
}

// Foot speeds combine by the faster of the two.
void KeepFasterFoot(RootMotionRecord& destination, const RootMotionRecord& source, bool left)
{
    float& translation = left ? destination.leftFootTranslationSpeed : destination.rightFootTranslationSpeed;
    float& rotation = left ? destination.leftFootRotationSpeed : destination.rightFootRotationSpeed;
    translation = std::fmax(translation, left ? source.leftFootTranslationSpeed : source.rightFootTranslationSpeed);
    rotation = std::fmax(rotation, left ? source.leftFootRotationSpeed : source.rightFootRotationSpeed);
}

void ClipPositions(const ClipMuscleConstant& clip, float normalizedTime, float offset, float speed, bool negative, float& position, float& cycles)
{
    ComputeClipTime(clip.m_LoopTime, position, cycles, negative, normalizedTime, 0.0f, 1.0f, offset, speed);
}
} // namespace

void ResetRootMotionRecord(RootMotionRecord& record)
{
    record = RootMotionRecord{};
}

// Zero rotations give the weighted sum an unbiased start, where an identity would count as an
// extra source. Scale is set to one because accumulation never writes it, and deltaTime is kept
// because no source supplies it during the blend.
void ClearRootMotionRecordForBlend(RootMotionRecord& record)
{
    const float deltaTime = record.deltaTime;
    record = RootMotionRecord{};
    record.deltaTime = deltaTime;
    for (xform* x : {&record.bodyRoot, &record.motion, &record.motionStart, &record.motionStop, &record.leftFoot, &record.rightFoot, &record.target})
    {
        x->q = {0.0f, 0.0f, 0.0f, 0.0f};
        x->s = {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

// Parts that are not present keep what the destination had. deltaTime is not copied in any case.
void CopyRootMotionRecord(RootMotionRecord& destination, const RootMotionRecord& source, bool rootMotion, bool human, const HumanPoseMask& bodyMask)
{
    const Parts parts = PresentParts(rootMotion, human, bodyMask);
    if (parts.root)
    {
        destination.linearVelocity = source.linearVelocity;
        destination.angularVelocity = source.angularVelocity;
        for (int i = 0; i < 4; ++i)
            *RootPartXforms(destination, i) = RootPartXform(source, i);
        destination.gravityWeight = source.gravityWeight;
    }
    if (parts.target)
        destination.target = source.target;
    if (parts.leftFoot)
    {
        destination.leftFoot = source.leftFoot;
        destination.leftFootTranslationSpeed = source.leftFootTranslationSpeed;
        destination.leftFootRotationSpeed = source.leftFootRotationSpeed;
    }
    if (parts.rightFoot)
    {
        destination.rightFoot = source.rightFoot;
        destination.rightFootTranslationSpeed = source.rightFootTranslationSpeed;
        destination.rightFootRotationSpeed = source.rightFootRotationSpeed;
    }
    if (parts.horizontal)
        destination.horizontalWeight = source.horizontalWeight;
}

void AccumulateRootMotionRecord(RootMotionRecord& destination, const RootMotionRecord& source, bool rootMotion, bool human, const HumanPoseMask& bodyMask,
                                float weight)
{
    const Parts parts = PresentParts(rootMotion, human, bodyMask);
    if (parts.root)
    {
        destination.linearVelocity = Add4(destination.linearVelocity, Scale4(source.linearVelocity, weight));
        destination.angularVelocity = Add4(destination.angularVelocity, Scale4(source.angularVelocity, weight));
        destination.gravityWeight += weight * source.gravityWeight;
        for (int i = 0; i < 4; ++i)
            AccumulateXform(*RootPartXforms(destination, i), RootPartXform(source, i), weight);
    }
    if (parts.target)
        AccumulateXform(destination.target, source.target, weight);
    if (parts.leftFoot)
    {
        AccumulateXform(destination.leftFoot, source.leftFoot, weight);
        KeepFasterFoot(destination, source, true);
    }
    if (parts.rightFoot)
    {
        AccumulateXform(destination.rightFoot, source.rightFoot, weight);
        KeepFasterFoot(destination, source, false);
    }
    if (parts.horizontal)
        destination.horizontalWeight += weight * source.horizontalWeight;
}

// Only rotations, the gravity weight and the horizontal weight are corrected. Translations and
// velocities stay weighted sums, so a total weight of 0.5 leaves half the movement.
void NormalizeRootMotionRecord(RootMotionRecord& record, bool rootMotion, bool human, const HumanPoseMask& bodyMask, float weightSum)
{
    const Parts parts = PresentParts(rootMotion, human, bodyMask);
    if (parts.root)
    {
        // A zero sum would divide by zero; the accumulated value then stays as it is.
        if (weightSum > 0.0f)
            record.gravityWeight /= weightSum;
        for (int i = 0; i < 4; ++i)
            NormalizeRotation(RootPartXforms(record, i)->q, weightSum);
    }
    if (parts.target)
        NormalizeRotation(record.target.q, weightSum);
    if (parts.leftFoot)
        NormalizeRotation(record.leftFoot.q, weightSum);
    if (parts.rightFoot)
        NormalizeRotation(record.rightFoot.q, weightSum);
    if (parts.horizontal && weightSum > 0.0f)
        record.horizontalWeight /= weightSum;
}

void LerpRootMotionRecord(RootMotionRecord& destination, const RootMotionRecord& source, bool rootMotion, bool human, const HumanPoseMask& bodyMask,
                          float t)
{
    // At full weight the source replaces the parts outright, foot speeds included. Below that the
    // foot speeds take the larger of both records, even at t = 0.
    if (t >= 1.0f)
    {
        CopyRootMotionRecord(destination, source, rootMotion, human, bodyMask);
        return;
    }
    const Parts parts = PresentParts(rootMotion, human, bodyMask);
    if (parts.root)
    {
        destination.linearVelocity = Lerp4(destination.linearVelocity, source.linearVelocity, t);
        destination.angularVelocity = Lerp4(destination.angularVelocity, source.angularVelocity, t);
        destination.gravityWeight += (source.gravityWeight - destination.gravityWeight) * t;
        for (int i = 0; i < 4; ++i)
            LerpXform(*RootPartXforms(destination, i), RootPartXform(source, i), t);
    }
    if (parts.target)
        LerpXform(destination.target, source.target, t);
    if (parts.leftFoot)
    {
        LerpXform(destination.leftFoot, source.leftFoot, t);
        KeepFasterFoot(destination, source, true);
    }
    if (parts.rightFoot)
    {
        LerpXform(destination.rightFoot, source.rightFoot, t);
        KeepFasterFoot(destination, source, false);
    }
    if (parts.horizontal)
        destination.horizontalWeight += (source.horizontalWeight - destination.horizontalWeight) * t;
}

xform XformPower(const xform& x, int32_t n)
{
    xform result;
    for (int32_t i = 0; i < n; ++i)
    {
        // The translation must be added before the rotation advances, since each step moves in the
        // frame reached by the steps before it. Three steps of 2 along Z without a turn give 6. A
        // count of zero or less runs no step.
        result.t = Add(result.t, Rotate(result.q, x.t));
        result.q = QuaternionMultiply(result.q, x.q);
    }
    return result;
}

xform ApplyLoopCycles(const xform& x, const xform& start, const xform& stop, float cycles, float speed)
{
    if (cycles == 0.0f)
        return x;
    // The cycle runs from start to stop when cycles and speed have the same sign, and from stop to
    // start otherwise. A speed of 0 counts as positive, leaving the sign of cycles to decide.
    const bool reversed = (cycles < 0.0f) != (speed < 0.0f);
    const xform cycle = reversed ? Relative(stop, start) : Relative(start, stop);
    // A whole number of cycles; bounded so that a corrupt time cannot spin.
    const float count = std::fmin(std::fabs(cycles), 1000000.0f);
    return Compose(XformPower(cycle, int32_t(count)), x);
}

bool HasMotionCurves(const ClipMuscleConstant& clip)
{
    // In the seven-slot layout these are translation x and z and rotation y and w. One mapped slot
    // among them is enough.
    constexpr uint32_t kSlots[] = {0, 2, 4, 6};
    return AnyMapped(clip, kSlots, 4);
}

bool HasRootCurves(const ClipMuscleConstant& clip)
{
    constexpr uint32_t kSlots[] = {7, 8, 10, 12};
    return AnyMapped(clip, kSlots, 4);
}

// Reads record.deltaTime, so that must be set beforehand. The sign of w is not used, so the
// rotation should come with w at or above zero.
void SetAngularVelocityFromDelta(RootMotionRecord& record, const float4& deltaRotation)
{
    record.angularVelocity = {};
    const float4 q = NormalizeQuaternion(deltaRotation);
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (record.deltaTime == 0.0f || s == 0.0f)
        return;
    const float c = std::sqrt(std::fmax(1.0f - s * s, 0.0f));
    const float halfAngle = c > 0.0f ? PolyAtan(s / c) : 1.5707964f;
    // s is the sine of the half angle, so dividing by it turns the vector part into a unit axis,
    // and the rest is angle over time. A quarter turn about Y in 0.5 seconds gives 2 * 0.7854 /
    // 0.7071 / 0.5 = 4.443, times y = 0.7071 is 3.1416 radians per second.
    const float factor = 2.0f * halfAngle / s / record.deltaTime;
    record.angularVelocity = {q.x * factor, q.y * factor, q.z * factor, 0.0f};
}

// Works in a fixed order: sample, build the motion frames, correct the loop, take the movement,
// mirror, then derive speeds. The record is reset first, and its target and gravity weight are not
// written here.
void ComputeClipRootMotion(const ClipMuscleConstant& clip, const ClipSampleRequest& request, const ClipSampleBuffer& previousSamples,
                           const ClipSampleBuffer& currentSamples, RootMotionRecord& record, bool humanoid)
{
    ResetRootMotionRecord(record);
    const bool motionCurves = HasMotionCurves(clip);
    if (!motionCurves && !HasRootCurves(clip) && !humanoid)
        return;
    const float offset = clip.m_CycleOffset + request.extraCycleOffset;
    // The sign of the current time is used for both evaluations, so the two positions and cycle
    // counts can be subtracted from each other.
    const bool negative = request.normalizedTime < 0.0f;
    float p0 = 0.0f, p1 = 0.0f, c0 = 0.0f, c1 = 0.0f;
    ClipPositions(clip, request.previousNormalizedTime, offset, request.speed, negative, p0, c0);
    ClipPositions(clip, request.normalizedTime, offset, request.speed, negative, p1, c1);

    const xform r1 = SampledXform(clip, currentSamples, 7);
    const xform r0 = SampledXform(clip, previousSamples, 7);
    // The feet, current and previous: the goals' xforms relative to the body root.
    xform f1l, f1r, f0l, f0r;
    if (humanoid)
    {
        f1l = SampledXform(clip, currentSamples, kLeftFootSlot);
        f1r = SampledXform(clip, currentSamples, kRightFootSlot);
        f0l = SampledXform(clip, previousSamples, kLeftFootSlot);
        f0r = SampledXform(clip, previousSamples, kRightFootSlot);
    }
    const xform& deltaLeft = clip.m_DeltaPose.m_GoalArray[0].m_X;
    const xform& deltaRight = clip.m_DeltaPose.m_GoalArray[1].m_X;
    xform ms, me, mp, mc;
    // Motion curves are used as they are. Without them the motion is derived from the root curves,
    // and the offset, keep-original and loop-blend position settings below apply only to that
    // case.
    if (motionCurves)
    {
        ms = ClipDeltaXform(clip, 0, false);
        me = ClipDeltaXform(clip, 0, true);
        mp = SampledXform(clip, previousSamples, 0);
        mc = SampledXform(clip, currentSamples, 0);
    }
    else
    {
        ms = ClipDeltaXform(clip, 7, false);
        me = ClipDeltaXform(clip, 7, true);
        mc = r1;
        mp = r0;
        for (xform* x : {&ms, &me, &mc, &mp})
            x->q = VerticalTwist(x->q);
        if (humanoid && clip.m_HeightFromFeet)
        {
            // The motion never rises above the lower foot of its moment.
            ms.t.y = std::fmin(ms.t.y, std::fmin(Compose(clip.m_StartX, clip.m_LeftFootStartX).t.y, Compose(clip.m_StartX, clip.m_RightFootStartX).t.y));
            me.t.y = std::fmin(me.t.y, std::fmin(FootAtStop(clip, clip.m_LeftFootStartX, deltaLeft), FootAtStop(clip, clip.m_RightFootStartX, deltaRight)));
            mc.t.y = std::fmin(mc.t.y, std::fmin(Compose(r1, f1l).t.y, Compose(r1, f1r).t.y));
            mp.t.y = std::fmin(mp.t.y, std::fmin(Compose(r0, f0l).t.y, Compose(r0, f0r).t.y));
        }
        float a = clip.m_OrientationOffsetY * 0.017453292f;
        a = std::copysign(std::fmod(std::fabs(a) + 3.14159265f, 6.2831853f) - 3.14159265f, a);
        // The limit stays just under a quarter turn so that the cosine dividing the sine below
        // cannot reach zero.
        const float half = std::fmin(std::fmax(a * 0.5f, -1.5707954f), 1.5707954f);
        float sine, cosine;
        PolySinCos(half, sine, cosine);
        float4 y = NormalizeQuaternion({0.0f, sine / cosine, 0.0f, 1.0f});
        // Cancels the start's own turn: once applied to the frames below, the start rotation
        // equals the orientation offset alone.
        if (clip.m_KeepOriginalOrientation)
            y = NormalizeQuaternion(QuaternionMultiply(y, QuaternionConjugate(ms.q)));
        float3 d = {0.0f, clip.m_Level, 0.0f, 0.0f};
        // Uses the start height after any lowering to the feet, so that step must come first. With
        // a level of 0.1 and a start at 0.9, d.y is -0.8 and the start lands at 0.1.
        if (clip.m_KeepOriginalPositionY)
            d.y = clip.m_Level - ms.t.y;
        if (clip.m_KeepOriginalPositionXZ)
        {
            d.x = -ms.t.x;
            d.z = -ms.t.z;
        }
        for (xform* x : {&ms, &me, &mc, &mp})
        {
            x->t = Add(x->t, d);
            x->q = NormalizeQuaternion(QuaternionMultiply(y, x->q));
        }
        // Pinning a component to the start removes it from the motion. Because the body root is
        // computed relative to these frames afterwards, the movement is not lost but shows up
        // there. The start must already have its offsets.
        for (xform* x : {&me, &mc, &mp})
        {
            if (clip.m_LoopBlendOrientation)
                x->q = ms.q;
            if (clip.m_LoopBlendPositionY)
                x->t.y = ms.t.y;
            if (clip.m_LoopBlendPositionXZ)
            {
                x->t.x = ms.t.x;
                x->t.z = ms.t.z;
            }
        }
        record.horizontalWeight = clip.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    xform b1 = RootRelativeToMotion(mc, r1);
    xform b0 = RootRelativeToMotion(mp, r0);
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        const xform startRel = RootRelativeToMotion(ms, clip.m_StartX);
        const xform stopRel = RootRelativeToMotion(me, clip.m_StopX);
        // The correction that takes the clip's last pose onto its first, both seen from the
        // motion. It is phased in with the clip position: nothing at 0, and at 1 the stop pose
        // coincides with the start pose. The previous body root needs it only for the feet.
        const xform mismatch = RootRelativeToMotion(stopRel, startRel);
        b1 = Compose(b1, PartialXform(mismatch, p1));
        if (humanoid)
        {
            b0 = Compose(b0, PartialXform(mismatch, p0));
            f1l = Compose(f1l, PartialXform(deltaLeft, p1));
            f1r = Compose(f1r, PartialXform(deltaRight, p1));
            f0l = Compose(f0l, PartialXform(deltaLeft, p0));
            f0r = Compose(f0r, PartialXform(deltaRight, p0));
        }
    }
    if (humanoid)
    {
        // The feet in motion space.
        f1l = Compose(b1, f1l);
        f1r = Compose(b1, f1r);
        f0l = Compose(b0, f0l);
        f0r = Compose(b0, f0r);
    }

    xform delta;
    if (clip.m_LoopTime)
    {
        // When playback wrapped, the current frame is moved on by the cycles passed before it is
        // compared. If a cycle covers 2 units and the position goes from 0.9 to 0.1, the frames
        // are at 1.8 and 0.2; one cycle makes that 2.2, so the step is 0.4 instead of -1.6.
        delta = Relative(mp, ApplyLoopCycles(mc, ms, me, c1 - c0, request.speed));
        // Has to follow the delta, which already counted the wrapped cycles. The speed of 0 lets
        // the sign of c1 alone choose the direction.
        if (request.absoluteMotion)
            mc = ApplyLoopCycles(mc, ms, me, c1, 0.0f);
    }
    else if (request.previousNormalizedTime != request.normalizedTime)
        delta = RootRelativeToMotion(mp, mc);
    delta.s = {1.0f, 1.0f, 1.0f, 0.0f};

    const float w = std::fabs(delta.q.w) < 1e-6f ? 1e-6f : delta.q.w;
    // Dividing by w gives half-angle tangents and removes the quaternion's sign. Rebuilding with w
    // = 1 below therefore gives a positive w, as SetAngularVelocityFromDelta needs.
    float3 v = {delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f};
    // Motion derived from the root turns about Y only, and pinned components are set to exactly
    // zero so that no remainder leaks into the velocities.
    if (!motionCurves)
    {
        if (clip.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (clip.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        v = {0.0f, v.y, 0.0f, 0.0f};
        if (clip.m_LoopBlendOrientation)
            v = {};
    }
    delta.q = NormalizeQuaternion({v.x, v.y, v.z, 1.0f});

    // A humanoid clip played the other way round than it was made moves
    // mirrored across the YZ plane, its feet swapped.
    if (humanoid && clip.m_Mirror != (request.mirror != 0))
    {
        // Must precede the velocities and foot movement, which are computed from these values. The
        // previous motion frame is left alone because nothing below reads it.
        for (xform* x : {&delta, &mc, &ms, &me, &b1})
            *x = MirrorXform(*x);
        std::swap(f1l, f1r);
        std::swap(f0l, f0r);
        for (xform* foot : {&f1l, &f1r, &f0l, &f0r})
        {
            const xform mirrored = MirrorXform(*foot);
            foot->t = mirrored.t;
            // Multiplying on the right by (0, 1, 0, 0) adds a half turn about the foot's own Y
            // axis to the mirrored rotation.
            foot->q = NormalizeQuaternion(QuaternionMultiply(mirrored.q, {0.0f, 1.0f, 0.0f, 0.0f}));
        }
    }

    const float speed = std::fabs(request.speed);
    // Recovers the elapsed seconds from normalized time: from 0.20 to 0.25 in a 2 second clip at
    // speed 2 is 0.05 * 2 / 2 = 0.05. A speed of 0 gives no elapsed time, and hence zero
    // velocities and untouched foot fields.
    const float dt = speed != 0.0f ? (request.normalizedTime - request.previousNormalizedTime) * (clip.m_StopTime - clip.m_StartTime) / speed : 0.0f;
    record.deltaTime = dt;
    record.linearVelocity = dt != 0.0f ? Vec4(Scale3(delta.t, 1.0f / dt)) : float4{};
    SetAngularVelocityFromDelta(record, delta.q);
    record.bodyRoot = b1;
    if (humanoid && dt != 0.0f)
    {
        FootMovement(f0l, f1l, delta, dt, record.leftFoot, record.leftFootTranslationSpeed, record.leftFootRotationSpeed);
        FootMovement(f0r, f1r, delta, dt, record.rightFoot, record.rightFootTranslationSpeed, record.rightFootRotationSpeed);
    }
    // Expresses the motion relative to the clip's start frame, which makes the start itself the
    // identity; otherwise all three frames are stored as computed.
    if (request.startRelative)
    {
        record.motion = Relative(ms, mc);
        record.motionStart = IdentityXform();
        record.motionStop = Relative(ms, me);
    }
    else
    {
        record.motion = mc;
        record.motionStart = ms;
        record.motionStop = me;
    }
}
} // namespace vantim
