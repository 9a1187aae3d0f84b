/*
 * Turns a playback position into curve samples, then into typed animation values. ComputeClipTime
 * gives the clip time, SampleMuscleClip fills one flat buffer with streamed, dense and constant
 * curves in that order, and WriteClipValues routes the buffer through the bindings into value
 * arrays, with defaults for slots that have no curve. The mask it fills then steers
 * WriteClipDeltaValues, whose start and stop values are the kind ApplyLoopBlend uses to close the
 * gap between a loop's ends. The streamed cursor carries state between calls, so it must stay with
 * one clip.
 */
#include "Runtime/animation/vantim/ClipSampling.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
// A streamed frame is a time word and a key count, followed by its keys; each key is a curve index
// and four coefficients. A frame with 2 keys therefore takes 2 + 2 * 5 = 12 words.
constexpr uint32_t kFrameHeaderWords = 2;
constexpr uint32_t kKeyWords = 5;
static_assert(offsetof(StreamedKeySlot, d) == offsetof(StreamedKeySlot, a) + 3 * sizeof(float), "a slot's coefficients lie side by side");

float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// The first curve of a value when all its count floats lie in the buffer.
bool CurveAt(const int16_t* curves, uint32_t index, uint32_t count, uint32_t bufferCount, uint32_t& first)
{
    // A missing table or a negative entry means the slot has no curve; first is then left as it
    // was, so callers may read it only after a true result.
    if (curves == nullptr || curves[index] < 0)
        return false;
    first = uint32_t(curves[index]);
    // The whole run must fit: a three-float value starting at curve 5 needs a buffer of at least
    // 8.
    return uint64_t(first) + count <= bufferCount;
}

float3 ReadFloat3(const float* data)
{
    return {data[0], data[1], data[2], 0.0f};
}

// Quaternion curves win over Euler curves when a slot has both. With neither, found is false and
// the identity is only a placeholder, which WriteClipValues replaces with the slot's default.
float4 ReadQuaternionOrEuler(const float* samples, uint32_t count, const ClipBindings& bindings, uint32_t value, bool& found)
{
    uint32_t first = 0;
    found = true;
    if (CurveAt(bindings.quaternionCurves, value, 4, count, first))
        return {samples[first], samples[first + 1], samples[first + 2], samples[first + 3]};
    if (CurveAt(bindings.eulerCurves, value, 3, count, first))
    {
        // Without an order table every Euler slot uses order 4. WriteClipDeltaValues has the same
        // fallback, and the two must agree or start and stop rotations would not match the sampled
        // ones.
        const int order = bindings.rotationOrders != nullptr ? bindings.rotationOrders[value] : 4;
        return EulerToQuaternionOrdered(ReadFloat3(samples + first), order);
    }
    found = false;
    return {0.0f, 0.0f, 0.0f, 1.0f};
}
} // namespace

// Looping splits the offset time into whole cycles and a fraction: time 2.25 with offset 0.5 gives
// 2 cycles and position 0.75, so a clip from 1 to 3 is read at 2.5. Without looping the offset is
// ignored, the cycle count is 0 and the time is clamped to 0..1.
float ComputeClipTime(bool loop, float& position, float& wholeCycles, bool timeIsNegative, float normalizedTime, float startTime, float stopTime,
                      float cycleOffset, float speed)
{
    float whole = 0.0f;
    const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
    wholeCycles = loop ? whole : 0.0f;
    float p = loop ? fraction : std::fmin(std::fmax(normalizedTime, 0.0f), 1.0f);
    // modf keeps the sign of its input, so -0.25 leaves a fraction of -0.25; adding 1 moves it to
    // 0.75.
    if (loop && timeIsNegative)
        p = p + 1.0f;
    // Reverse playback mirrors the position, 0.75 becoming 0.25. signbit also counts a speed of
    // -0.0 as reverse.
    if (std::signbit(speed))
        p = 1.0f - p;
    position = p;
    return startTime + (stopTime - startTime) * p;
}

// Each slot holds the latest cubic key of one curve, and the cursor remembers how far the frames
// were read, so moving forward reads only new frames. The caller provides at least curveCount
// slots and output floats.
void SampleStreamedClip(const StreamedClip& clip, StreamedClipCursor& cursor, float* out, float time)
{
    const uint32_t* data = clip.data.begin();
    const uint32_t size = clip.data.size();
    // Held in locals: the slots' copies and the output's stores could alias
    // the cursor's fields and would make every step reload them.
    StreamedKeySlot* const slots = cursor.slots;
    const uint32_t curveCount = cursor.curveCount;
    // At an unchanged time the slots already hold the right keys, so only the evaluation below
    // runs.
    if (time != cursor.lastTime)
    {
        if (time < cursor.lastTime)
        {
            // Later keys have overwritten earlier ones, so going back means replaying from the
            // first frame. The slots are cleared so that a curve with no key yet gives 0 and not a
            // value from the later time.
            cursor.lastTime = -INFINITY;
            cursor.nextFrameOffset = 0;
            for (uint32_t i = 0; i < curveCount; ++i)
                slots[i] = StreamedKeySlot{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        }
        uint32_t offset = cursor.nextFrameOffset;
        // The walk stops at the end of the data, whatever the frames claim.
        while (offset + kFrameHeaderWords <= size)
        {
            const float frameTime = WordAsFloat(data[offset]);
            // A frame exactly at the sampled time is applied. The negated test also stops on a NaN
            // frame time, which a plain greater-than test would let through.
            if (!(frameTime <= time))
                break;
            const uint32_t keyCount = data[offset + 1];
            // Dividing the words left avoids overflow in keyCount * kKeyWords. With 12 words left,
            // header included, at most (12 - 2) / 5 = 2 keys are accepted.
            if (keyCount > (size - offset - kFrameHeaderWords) / kKeyWords)
            {
                // A frame that claims too many keys ends the stream: its keys are not applied, and
                // later forward calls find nothing more to read.
                offset = size;
                break;
            }
            const uint32_t* key = data + offset + kFrameHeaderWords;
            for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
            {
                const uint32_t curve = key[0];
                // The curve index comes from the data, so this bound keeps the write inside the
                // slot array; other keys are skipped.
                if (curve < curveCount)
                {
                    // The four coefficients lie side by side in the key and
                    // in the slot: one copy, not four stores.
                    StreamedKeySlot& slot = slots[curve];
                    slot.time = frameTime;
                    std::memcpy(reinterpret_cast<char*>(&slot) + offsetof(StreamedKeySlot, a), key + 1, 4 * sizeof(float));
                }
            }
            offset += kFrameHeaderWords + keyCount * kKeyWords;
        }
        cursor.lastTime = time;
        // This is the first frame not yet applied, where the next forward call resumes.
        cursor.nextFrameOffset = offset;
    }
    for (uint32_t i = 0; i < curveCount; ++i)
    {
        const StreamedKeySlot& k = slots[i];
        const float u = time - k.time;
        // The cubic runs on time since the key, so d is the value at the key itself. With a = b =
        // 0, c = 2, d = 1 and u = 0.5 the result is 2.
        out[i] = ((k.a * u + k.b) * u + k.c) * u + k.d;
    }
}

// Samples are stored frame by frame, one float per curve, and neighbouring rows are blended
// linearly. With begin time 1 and rate 10, time 1.25 gives x = 2.5, halfway between rows 2 and 3.
void SampleDenseClip(const DenseClip& clip, float* out, float time)
{
    const uint32_t curves = clip.m_CurveCount;
    if (curves == 0)
        return;
    const uint64_t frames = clip.m_FrameCount > 0 ? uint64_t(clip.m_FrameCount) : 0;
    // Without whole frames of samples there is nothing to read.
    if (frames == 0 || clip.m_SampleArray.size() < frames * curves)
    {
        for (uint32_t c = 0; c < curves; ++c)
            out[c] = 0.0f;
        return;
    }
    const float x = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float whole = 0.0f;
    const float f = std::modf(x, &whole);
    const int64_t last = int64_t(frames) - 1;
    // Converting an out-of-range float to an integer is undefined, so the value is clamped before
    // the cast and a non-finite one becomes 0.
    const int64_t i = std::isfinite(whole) ? int64_t(std::fmax(std::fmin(whole, 2147483647.0f), -2147483648.0f)) : 0;
    const int64_t a = i < 0 ? 0 : (i > last ? last : i);
    // Past the end both rows are the last one, so the fraction has no effect: with 5 frames and i
    // = 7, a and b are both 4. A negative i likewise picks row 0 twice.
    const int64_t b = i < 0 ? 0 : (i + 1 > last ? last : i + 1);
    const float* rowA = clip.m_SampleArray.begin() + a * curves;
    const float* rowB = clip.m_SampleArray.begin() + b * curves;
    for (uint32_t c = 0; c < curves; ++c)
        out[c] = rowA[c] + f * (rowB[c] - rowA[c]);
}

// With 3 streamed, 4 dense and 2 constant curves the buffer holds them at 0-2, 3-6 and 7-8. The
// bindings index this flat order, so it must match the clip's curve numbering.
void SampleMuscleClip(const ClipMuscleConstant& constant, float clipTime, StreamedClipCursor& cursor, ClipSampleBuffer& buffer)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    const uint64_t streamed = cursor.curveCount;
    const uint64_t dense = clip->m_DenseClip.m_CurveCount;
    const uint64_t constants = std::min<uint64_t>(cursor.constantCurveCount, clip->m_ConstantClip.data.size());
    // The sizes are checked before anything is written: a buffer that is too small, or a cursor
    // with more curves than the clip streams, leaves buffer and cursor untouched.
    if (streamed + dense + constants > buffer.count || streamed > clip->m_StreamedClip.curveCount)
        return;
    SampleStreamedClip(clip->m_StreamedClip, cursor, buffer.values, clipTime);
    SampleDenseClip(clip->m_DenseClip, buffer.values + streamed, clipTime);
    if (constants > 0)
        std::memcpy(buffer.values + streamed + dense, clip->m_ConstantClip.data.begin(), constants * sizeof(float));
}

// The sizes of values drive the loops, so defaults, written and any binding table that is present
// must cover as many slots. With defaultWrittenFlag set, slots that received only their default
// are marked written too.
void WriteClipValues(const ValueArray& defaults, const ClipSampleBuffer& buffer, const ClipBindings& bindings, uint32_t integerStride, ValueArray& values,
                     ValueArrayMask& written, bool defaultWrittenFlag)
{
    const float* samples = buffer.values;
    const uint32_t count = buffer.count;
    uint32_t first = 0;
    for (uint32_t i = 0; i < values.m_PositionValues.size(); ++i)
    {
        const bool animated = CurveAt(bindings.positionCurves, i, 3, count, first);
        values.m_PositionValues[i] = animated ? ReadFloat3(samples + first) : defaults.m_PositionValues[i];
        written.m_PositionValues[i] = animated || defaultWrittenFlag;
    }
    for (uint32_t i = 0; i < values.m_QuaternionValues.size(); ++i)
    {
        bool animated = false;
        const float4 q = ReadQuaternionOrEuler(samples, count, bindings, i, animated);
        values.m_QuaternionValues[i] = animated ? q : defaults.m_QuaternionValues[i];
        written.m_QuaternionValues[i] = animated || defaultWrittenFlag;
    }
    for (uint32_t i = 0; i < values.m_ScaleValues.size(); ++i)
    {
        const bool animated = CurveAt(bindings.scaleCurves, i, 3, count, first);
        values.m_ScaleValues[i] = animated ? ReadFloat3(samples + first) : defaults.m_ScaleValues[i];
        written.m_ScaleValues[i] = animated || defaultWrittenFlag;
    }
    for (uint32_t i = 0; i < values.m_FloatValues.size(); ++i)
    {
        const bool animated = CurveAt(bindings.floatCurves, i, 1, count, first);
        values.m_FloatValues[i] = animated ? samples[first] : defaults.m_FloatValues[i];
        written.m_FloatValues[i] = animated || defaultWrittenFlag;
    }
    for (uint32_t i = 0; i < values.m_IntValues.size(); ++i)
    {
        bool animated = CurveAt(bindings.intCurves, i, 1, count, first);
        int32_t value = defaults.m_IntValues[i];
        if (animated)
        {
            // An integer curve does not carry the value itself but an entry number in a byte
            // table. Sample 2.9 with stride 8 truncates to entry 2 and reads four bytes at offset
            // 16, so the table needs at least 20.
            const float sample = samples[first];
            // The range test is false for NaN, negative and too large samples, which select entry
            // 0 and keep the cast defined.
            const uint64_t n = sample >= 0.0f && sample < 4294967296.0f ? uint64_t(sample) : 0;
            const uint64_t at = n * integerStride;
            // An index past the table reads nothing: the value keeps its default.
            animated = bindings.intTable != nullptr && at + sizeof(int32_t) <= bindings.intTableSize;
            // Copying bytes works whatever alignment the stride gives the entry.
            if (animated)
                std::memcpy(&value, bindings.intTable + at, sizeof(value));
        }
        values.m_IntValues[i] = value;
        written.m_IntValues[i] = animated || defaultWrittenFlag;
    }
}

// Curve indices are the same as for the sample buffer but are checked against the delta count.
// Slots that are not written, or have no curve in range, keep what the three output arrays held;
// integer values are not touched.
void WriteClipDeltaValues(const ClipMuscleConstant& constant, const ClipBindings& bindings, const ValueArrayMask& written, ValueArray& startValues,
                          ValueArray& stopValues, ValueArray& referenceValues)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.begin();
    const uint32_t deltaCount = constant.m_ValueArrayDelta.size();
    const bool hasReference = constant.m_ValueArrayReferencePose.size() != 0;
    const float* reference = constant.m_ValueArrayReferencePose.begin();
    const uint32_t referenceCount = constant.m_ValueArrayReferencePose.size();
    auto start = [&](uint32_t i) { return deltas[i].m_Start; };
    auto stop = [&](uint32_t i) { return deltas[i].m_Stop; };
    // The fallback to the start value is made per float. With 4 reference values, a position
    // starting at curve 3 takes x from the reference and y and z from the start.
    auto ref = [&](uint32_t i) { return hasReference && i < referenceCount ? reference[i] : deltas[i].m_Start; };
    uint32_t first = 0;
    for (uint32_t i = 0; i < startValues.m_PositionValues.size(); ++i)
        if (written.m_PositionValues[i] && CurveAt(bindings.positionCurves, i, 3, deltaCount, first))
        {
            startValues.m_PositionValues[i] = {start(first), start(first + 1), start(first + 2), 0.0f};
            stopValues.m_PositionValues[i] = {stop(first), stop(first + 1), stop(first + 2), 0.0f};
            referenceValues.m_PositionValues[i] = {ref(first), ref(first + 1), ref(first + 2), 0.0f};
        }
    for (uint32_t i = 0; i < startValues.m_QuaternionValues.size(); ++i)
    {
        if (!written.m_QuaternionValues[i])
            continue;
        if (CurveAt(bindings.quaternionCurves, i, 4, deltaCount, first))
        {
            startValues.m_QuaternionValues[i] = {start(first), start(first + 1), start(first + 2), start(first + 3)};
            stopValues.m_QuaternionValues[i] = {stop(first), stop(first + 1), stop(first + 2), stop(first + 3)};
            referenceValues.m_QuaternionValues[i] = {ref(first), ref(first + 1), ref(first + 2), ref(first + 3)};
        }
        else if (CurveAt(bindings.eulerCurves, i, 3, deltaCount, first))
        {
            const int order = bindings.rotationOrders != nullptr ? bindings.rotationOrders[i] : 4;
            startValues.m_QuaternionValues[i] = EulerToQuaternionOrdered({start(first), start(first + 1), start(first + 2), 0.0f}, order);
            stopValues.m_QuaternionValues[i] = EulerToQuaternionOrdered({stop(first), stop(first + 1), stop(first + 2), 0.0f}, order);
            referenceValues.m_QuaternionValues[i] = EulerToQuaternionOrdered({ref(first), ref(first + 1), ref(first + 2), 0.0f}, order);
        }
    }
    for (uint32_t i = 0; i < startValues.m_ScaleValues.size(); ++i)
        if (written.m_ScaleValues[i] && CurveAt(bindings.scaleCurves, i, 3, deltaCount, first))
        {
            startValues.m_ScaleValues[i] = {start(first), start(first + 1), start(first + 2), 0.0f};
            stopValues.m_ScaleValues[i] = {stop(first), stop(first + 1), stop(first + 2), 0.0f};
            referenceValues.m_ScaleValues[i] = {ref(first), ref(first + 1), ref(first + 2), 0.0f};
        }
    for (uint32_t i = 0; i < startValues.m_FloatValues.size(); ++i)
        if (written.m_FloatValues[i] && CurveAt(bindings.floatCurves, i, 1, deltaCount, first))
        {
            startValues.m_FloatValues[i] = start(first);
            stopValues.m_FloatValues[i] = stop(first);
            referenceValues.m_FloatValues[i] = ref(first);
        }
}

// Adds c times (start - stop) to each flagged value. For a curve running from 0 to 10, a value of
// 10 with c = 1 becomes 0, so the end meets the start; c = 0 adds nothing. Integer values are not
// blended.
void ApplyLoopBlend(const ValueArray& start, const ValueArray& stop, ValueArray& values, const ValueArrayMask& flags, float c)
{
    for (uint32_t i = 0; i < values.m_PositionValues.size(); ++i)
        if (flags.m_PositionValues[i])
            values.m_PositionValues[i] = Add(values.m_PositionValues[i], Scale3(Sub(start.m_PositionValues[i], stop.m_PositionValues[i]), c));
    for (uint32_t i = 0; i < values.m_QuaternionValues.size(); ++i)
        if (flags.m_QuaternionValues[i])
        {
            const float4& a = start.m_QuaternionValues[i];
            const float4& b = stop.m_QuaternionValues[i];
            float4& q = values.m_QuaternionValues[i];
            // The difference is added component by component, which changes the quaternion's
            // length, so the result is normalized to stay a rotation.
            q = NormalizeQuaternion({q.x + c * (a.x - b.x), q.y + c * (a.y - b.y), q.z + c * (a.z - b.z), q.w + c * (a.w - b.w)});
        }
    for (uint32_t i = 0; i < values.m_ScaleValues.size(); ++i)
        if (flags.m_ScaleValues[i])
            values.m_ScaleValues[i] = Add(values.m_ScaleValues[i], Scale3(Sub(start.m_ScaleValues[i], stop.m_ScaleValues[i]), c));
    for (uint32_t i = 0; i < values.m_FloatValues.size(); ++i)
        if (flags.m_FloatValues[i])
            values.m_FloatValues[i] += c * (start.m_FloatValues[i] - stop.m_FloatValues[i]);
}
} // namespace vantim
