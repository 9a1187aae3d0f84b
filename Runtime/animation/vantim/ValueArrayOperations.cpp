/*
 * Builds, copies, masks and blends value arrays, which keep positions, quaternions, scales,
 * floats, integers and bools in separate groups; a layout constant gives each value's type and its
 * index within the group. A weighted blend starts from a cleared written mask, calls
 * AccumulateValueArray once per input and ends with FinishValueArrayBlend, the sums and written
 * flags carrying the state between the calls. BlendValueArrayLayer instead stacks whole layers
 * onto an output, and its additive mode reverses SubtractValueArrayReference. The blending loops
 * stop at the shortest array involved, so arrays of different sizes can meet without reading past
 * an end.
 */
#include "Runtime/animation/vantim/ValueArrayOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vantim
{
namespace
{
// The fourth float of a float3 takes no part in the arithmetic: the result carries over the one of
// the first operand.
float3 ValueAdd(const float3& a, const float3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.unused}; }
float3 ValueSub(const float3& a, const float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.unused}; }
float3 ValueScale(const float3& a, float s) { return {a.x * s, a.y * s, a.z * s, a.unused}; }
float4 ValueAdd(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
float4 ValueSub(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
float4 ValueScale(const float4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
// Equals the inverse only for a unit quaternion, which is what SubtractValueArrayReference relies
// on for its reference.
float4 ValueConjugate(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }

// q turned to the hemisphere of reference: negated when their dot product has its sign bit set.
float4 AlignTo(const float4& q, const float4& reference)
{
    // q and -q are the same rotation, but adding them component by component cancels out, so
    // blends align first. The sign bit also catches a dot product of -0, as can happen against an
    // all-zero reference; the flip then changes nothing about the rotation.
    const float dot = q.x * reference.x + q.y * reference.y + q.z * reference.z + q.w * reference.w;
    return std::signbit(dot) ? ValueScale(q, -1.0f) : q;
}

uint32_t Span(uint32_t a, uint32_t b) { return std::min(a, b); }
uint32_t Span(uint32_t a, uint32_t b, uint32_t c) { return std::min(a, std::min(b, c)); }
uint32_t Span(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return std::min(std::min(a, b), std::min(c, d)); }

// Elements of the destination beyond the source's count keep their old values. The test for zero
// keeps memcpy from being called with the pointers of empty arrays.
template<class T>
void CopyElements(const OffsetArray<T>& source, OffsetArray<T>& destination)
{
    const uint32_t n = Span(source.count, destination.count);
    if (n > 0)
        std::memcpy(destination.begin(), source.begin(), size_t(n) * sizeof(T));
}

template<class T>
void CopyMasked(const OffsetArray<T>& source, OffsetArray<T>& destination, const OffsetArray<bool>& mask)
{
    const uint32_t n = Span(source.count, destination.count, mask.count);
    for (uint32_t i = 0; i < n; ++i)
        if (mask[i])
            destination[i] = source[i];
}

// Copies the value of one entry into another of the same type; indices outside their group are skipped.
void CopyEntry(const ValueArray& source, const ValueConstant& from, ValueArray& destination, const ValueConstant& to)
{
    // Bools and triggers share one group of storage, yet a bool is not copied into a trigger or
    // the other way round, because the types must match exactly.
    if (from.m_Type != to.m_Type)
        return;
    auto copy = [&](const auto& a, auto& b) {
        if (from.m_Index < a.count && to.m_Index < b.count)
            b[to.m_Index] = a[from.m_Index];
    };
    switch (to.m_Type)
    {
        case kPositionType: copy(source.m_PositionValues, destination.m_PositionValues); break;
        case kQuaternionType: copy(source.m_QuaternionValues, destination.m_QuaternionValues); break;
        case kScaleType: copy(source.m_ScaleValues, destination.m_ScaleValues); break;
        case kFloatType: copy(source.m_FloatValues, destination.m_FloatValues); break;
        case kIntType: copy(source.m_IntValues, destination.m_IntValues); break;
        case kBoolType:
        case kTriggerType: copy(source.m_BoolValues, destination.m_BoolValues); break;
        default: break;
    }
}

// The five flagged or weighted kinds in a record and a block after it, carved in place.
template<class Record, class Element>
Record* CreatePerValueRecord(const ValueArrayConstant& constant, memory::Allocator& allocator, OffsetArray<Element> Record::*const (&order)[5])
{
    // Bools are counted by CountValueGroups but left out here: masks and weights have no group for
    // them.
    ValueGroupCounts counts;
    CountValueGroups(constant, counts);
    const uint32_t perKind[5] = {counts.positions, counts.quaternions, counts.scales, counts.floats, counts.ints};
    // The sum is kept in 64 bits so that adding five 32-bit counts cannot wrap and yield too small
    // a block.
    uint64_t total = 0;
    for (uint32_t n : perKind)
        total += n;
    const uint64_t size = sizeof(Record) + total * sizeof(Element);
    void* block = allocator.Allocate(size, alignof(Record));
    if (block == nullptr)
        return nullptr;
    Record* record = new (block) Record();
    // The carving allocator gets exactly the bytes behind the record. With 2 positions, 1
    // quaternion, 0 scales, 3 floats and 1 integer the total is 7 elements: 7 bytes of flags for a
    // mask, 28 bytes for weights. As everything lies in one block, freeing the record frees the
    // arrays too.
    memory::InPlaceAllocator carve(static_cast<uint8_t*>(block) + sizeof(Record), total * sizeof(Element));
    // order[k] and perKind[k] must name the same kind. A caller that lists its members in another
    // order gets arrays with the counts of the wrong groups.
    for (int k = 0; k < 5; ++k)
        (record->*order[k]).Allocate(carve, perKind[k]);
    return record;
}

template<class Visit>
void ForEachFlagArray(ValueArrayMask& mask, Visit&& visit)
{
    visit(mask.m_PositionValues);
    visit(mask.m_QuaternionValues);
    visit(mask.m_ScaleValues);
    visit(mask.m_FloatValues);
    visit(mask.m_IntValues);
}
} // namespace

// Hamilton product: applied to a vector, the result rotates by b first and then by a. The order of
// the operands therefore matters to both the additive layer and the reference subtraction.
float4 QuaternionMultiply(const float4& a, const float4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

float4 NormalizeQuaternion(const float4& q)
{
    const float sum = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN sum takes this branch as well as a zero one.
    // Both give the identity rotation instead of a division by zero or a spread of NaN.
    if (!(sum > 0.0f))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return ValueScale(q, 1.0f / std::sqrt(sum));
}

ValueConstant* InitializeValueArrayConstant(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    if (!constant.m_ValueArray.Allocate(allocator, count))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // All values share one type, so a value's place in the list is also its index in that
        // type's group.
        constant.m_ValueArray[i].m_Type = type;
        constant.m_ValueArray[i].m_Index = i;
    }
    return constant.m_ValueArray.begin();
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    // An empty constant skips the array altogether, since a null return from the initializer is
    // read as failure and the record would be released.
    if (count > 0 && InitializeValueArrayConstant(*constant, type, count, allocator) == nullptr)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    // Asking for more values than the source has copies them all. A shorter count keeps the
    // leading entries with their group indices unchanged, so they still address the same slots
    // within each group.
    count = std::min(count, source.m_ValueArray.count);
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    if (!constant->m_ValueArray.Allocate(allocator, count))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    if (count > 0)
        std::memcpy(constant->m_ValueArray.begin(), source.m_ValueArray.begin(), size_t(count) * sizeof(ValueConstant));
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Unlike value arrays and masks, the constant is made of two allocations. The entries go first
    // because the pointer to them lives in the record.
    if (!constant->m_ValueArray.data.IsNull())
        allocator.Deallocate(constant->m_ValueArray.begin());
    allocator.Deallocate(constant);
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    // Linear search; when an id occurs twice the first entry wins. The result is a position in the
    // whole value list, not an index within a type's group.
    for (uint32_t i = 0; i < constant->m_ValueArray.count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    return -1;
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    ValueGroupCounts counts;
    CountValueGroups(constant, counts);
    // Widened to 64 bits before adding, so large counts cannot wrap the size. Each float3 or
    // float4 takes 16 bytes, floats and integers 4, bools 1.
    const uint64_t vectors = uint64_t(counts.positions) + counts.quaternions + counts.scales;
    const uint64_t size = sizeof(ValueArray) + 16 * vectors + 4 * (uint64_t(counts.floats) + counts.ints) + counts.bools;
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    ValueArray* values = new (block) ValueArray();
    memory::InPlaceAllocator carve(static_cast<uint8_t*>(block) + sizeof(ValueArray), size - sizeof(ValueArray));
    // Groups are carved from the largest element to the smallest, so no padding is needed between
    // them and the computed size suffices. For 1 position, 1 quaternion, 2 floats and 3 bools that
    // is 32 + 8 + 3 = 43 bytes after the record.
    values->m_PositionValues.Allocate(carve, counts.positions);
    values->m_QuaternionValues.Allocate(carve, counts.quaternions);
    values->m_ScaleValues.Allocate(carve, counts.scales);
    values->m_FloatValues.Allocate(carve, counts.floats);
    values->m_IntValues.Allocate(carve, counts.ints);
    values->m_BoolValues.Allocate(carve, counts.bools);
    // Gives rotations the identity and scales one as their neutral start. Only w is written here,
    // so the identity depends on x, y and z already being zero after the carving.
    for (float4& q : values->m_QuaternionValues)
        q.w = 1.0f;
    for (float3& s : values->m_ScaleValues)
        s = float3{1.0f, 1.0f, 1.0f, 0.0f};
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyElements(source.m_PositionValues, destination.m_PositionValues);
    CopyElements(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyElements(source.m_ScaleValues, destination.m_ScaleValues);
    CopyElements(source.m_FloatValues, destination.m_FloatValues);
    CopyElements(source.m_IntValues, destination.m_IntValues);
    CopyElements(source.m_BoolValues, destination.m_BoolValues);
}

void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    // Bools are not covered by the mask, so the destination's bools stay as they are.
    CopyMasked(source.m_PositionValues, destination.m_PositionValues, mask.m_PositionValues);
    CopyMasked(source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionValues);
    CopyMasked(source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleValues);
    CopyMasked(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
    CopyMasked(source.m_IntValues, destination.m_IntValues, mask.m_IntValues);
}

void CopyValueArrayByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                                    ValueArray& destination, const int32_t* map)
{
    // The map needs one entry per destination value, each naming a source value or being negative
    // for none. With the map {2, -1}, destination value 0 takes source value 2 and destination
    // value 1 keeps what it had.
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < sourceConstant.m_ValueArray.count)
            CopyEntry(source, sourceConstant.m_ValueArray[map[i]], destination, destinationConstant.m_ValueArray[i]);
}

void CopyValueArrayBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                               ValueArray& destination, const int32_t* map)
{
    // Here the map is indexed by source value and names the destination. If two source values map
    // to the same destination, the later one overwrites the earlier.
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < destinationConstant.m_ValueArray.count)
            CopyEntry(source, sourceConstant.m_ValueArray[i], destination, destinationConstant.m_ValueArray[map[i]]);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    // The order has to match the counts in CreatePerValueRecord: positions, quaternions, scales,
    // floats, integers.
    static OffsetArray<bool> ValueArrayMask::*const kOrder[5] = {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_QuaternionValues,
                                                                  &ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_FloatValues,
                                                                  &ValueArrayMask::m_IntValues};
    return CreatePerValueRecord<ValueArrayMask, bool>(constant, allocator, kOrder);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask != nullptr)
        allocator.Deallocate(mask);
}

void SetValueArrayMask(ValueArrayMask& mask, bool flag)
{
    ForEachFlagArray(mask, [flag](OffsetArray<bool>& flags) { std::fill(flags.begin(), flags.end(), flag); });
}

void ClearValueArrayMask(ValueArrayMask& mask)
{
    SetValueArrayMask(mask, false);
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CopyElements(source.m_PositionValues, destination.m_PositionValues);
    CopyElements(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyElements(source.m_ScaleValues, destination.m_ScaleValues);
    CopyElements(source.m_FloatValues, destination.m_FloatValues);
    CopyElements(source.m_IntValues, destination.m_IntValues);
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    auto combine = [](OffsetArray<bool>& a, const OffsetArray<bool>& b) {
        // Runs over the whole destination rather than the shared span: flags beyond the source's
        // count become false, as if the source had false there. CopyValueArrayMask, by contrast,
        // leaves such flags alone.
        for (uint32_t i = 0; i < a.count; ++i)
            a[i] = a[i] && i < b.count && b[i];
    };
    combine(destination.m_PositionValues, source.m_PositionValues);
    combine(destination.m_QuaternionValues, source.m_QuaternionValues);
    combine(destination.m_ScaleValues, source.m_ScaleValues);
    combine(destination.m_FloatValues, source.m_FloatValues);
    combine(destination.m_IntValues, source.m_IntValues);
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachFlagArray(mask, [](OffsetArray<bool>& flags) {
        for (bool& flag : flags)
            flag = !flag;
    });
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    // The block keeps floats before integers, as the mask does.
    static OffsetArray<float> ValueArrayWeight::*const kOrder[5] = {&ValueArrayWeight::m_PositionValues, &ValueArrayWeight::m_QuaternionValues,
                                                                     &ValueArrayWeight::m_ScaleValues, &ValueArrayWeight::m_FloatValues,
                                                                     &ValueArrayWeight::m_IntValues};
    return CreatePerValueRecord<ValueArrayWeight, float>(constant, allocator, kOrder);
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    if (weights != nullptr)
        allocator.Deallocate(weights);
}

void SetValueArrayWeight(ValueArrayWeight& weights, float value)
{
    for (OffsetArray<float>* array :
         {&weights.m_PositionValues, &weights.m_QuaternionValues, &weights.m_ScaleValues, &weights.m_IntValues, &weights.m_FloatValues})
        std::fill(array->begin(), array->end(), value);
}

namespace
{
// Adds one weighted input to every value its mask selects. The written flags decide whether a
// value already has a running sum, so clearing that mask is enough to begin a new blend; old
// contents of output and sums are never read for a value not yet written.
template<class T, class AddWeighted>
void AccumulateKind(OffsetArray<T>& output, OffsetArray<float>& sums, OffsetArray<bool>& written, const OffsetArray<T>& input,
                    const OffsetArray<bool>& inputMask, float w, AddWeighted&& addWeighted)
{
    const uint32_t n = Span(Span(output.count, sums.count, written.count), input.count, inputMask.count, output.count);
    // Plain pointers: a flag's store could alias the arrays' offsets and
    // would make every access reload them.
    T* out = output.begin();
    float* sum = sums.begin();
    bool* flags = written.begin();
    const T* in = input.begin();
    const bool* inFlags = inputMask.begin();
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!inFlags[i])
            continue;
        // A value's first written input starts its sum and value from zero.
        const bool started = flags[i];
        float s = started ? sum[i] : 0.0f;
        T value = started ? out[i] : T{};
        s += w;
        addWeighted(value, in[i]);
        sum[i] = s;
        out[i] = value;
        flags[i] = true;
    }
}
} // namespace

void AccumulateValueArray(ValueArray& output, ValueArrayWeight& sums, ValueArrayMask& written, const ValueArray& input, const ValueArrayMask& inputMask,
                          float w)
{
    // Example with a float: inputs 2 at weight 0.25 and 4 at weight 0.5 accumulate to 0.5 + 2 =
    // 2.5 with a sum of 0.75. FinishValueArrayBlend then adds a default of 1 at the missing 0.25,
    // giving 2.75.
    auto addVector = [w](float3& out, const float3& in) { out = ValueAdd(out, ValueScale(in, w)); };
    AccumulateKind(output.m_PositionValues, sums.m_PositionValues, written.m_PositionValues, input.m_PositionValues, inputMask.m_PositionValues, w,
                   addVector);
    AccumulateKind(output.m_ScaleValues, sums.m_ScaleValues, written.m_ScaleValues, input.m_ScaleValues, inputMask.m_ScaleValues, w, addVector);
    // Each input is aligned to the running total, not to the previous input, so opposite signs of
    // the same rotation add up instead of cancelling. The total is not of unit length until
    // FinishValueArrayBlend normalizes it.
    AccumulateKind(output.m_QuaternionValues, sums.m_QuaternionValues, written.m_QuaternionValues, input.m_QuaternionValues,
                   inputMask.m_QuaternionValues, w, [w](float4& out, const float4& in) { out = ValueAdd(out, ValueScale(AlignTo(in, out), w)); });
    AccumulateKind(output.m_FloatValues, sums.m_FloatValues, written.m_FloatValues, input.m_FloatValues, inputMask.m_FloatValues, w,
                   [w](float& out, const float& in) { out += w * in; });
    // Integers take the heaviest input; an equal weight keeps the earlier one.
    const uint32_t n = Span(Span(output.m_IntValues.count, sums.m_IntValues.count, written.m_IntValues.count), input.m_IntValues.count,
                            inputMask.m_IntValues.count, output.m_IntValues.count);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!inputMask.m_IntValues[i])
            continue;
        if (!written.m_IntValues[i])
        {
            // For integers the sums array holds the heaviest weight so far, not a total. Starting
            // at -1 lets a first input of weight 0 still win; weights 0.3, 0.5, 0.5 keep the value
            // of the second input.
            sums.m_IntValues[i] = -1.0f;
            output.m_IntValues[i] = 0;
            written.m_IntValues[i] = true;
        }
        if (w > sums.m_IntValues[i])
        {
            sums.m_IntValues[i] = w;
            output.m_IntValues[i] = input.m_IntValues[i];
        }
    }
}

void FinishValueArrayBlend(ValueArray& output, const ValueArrayMask& written, const ValueArrayWeight& sums, const ValueArray* defaults)
{
    // Without defaults the missing weight is not made up, and only the quaternions are changed by
    // the normalization below.
    if (defaults != nullptr)
    {
        auto fill = [](auto& out, const OffsetArray<bool>& flags, const OffsetArray<float>& weights, const auto& fallback, auto&& addWeighted) {
            const uint32_t n = Span(out.count, flags.count, weights.count, fallback.count);
            auto* values = out.begin();
            const bool* written = flags.begin();
            const float* sums = weights.begin();
            const auto* from = fallback.begin();
            for (uint32_t i = 0; i < n; ++i)
                if (written[i] && sums[i] < 1.0f)
                    addWeighted(values[i], from[i], 1.0f - sums[i]);
        };
        auto addVector = [](float3& out, const float3& in, float w) { out = ValueAdd(out, ValueScale(in, w)); };
        fill(output.m_PositionValues, written.m_PositionValues, sums.m_PositionValues, defaults->m_PositionValues, addVector);
        fill(output.m_ScaleValues, written.m_ScaleValues, sums.m_ScaleValues, defaults->m_ScaleValues, addVector);
        fill(output.m_QuaternionValues, written.m_QuaternionValues, sums.m_QuaternionValues, defaults->m_QuaternionValues,
             [](float4& out, const float4& in, float w) { out = ValueAdd(out, ValueScale(AlignTo(in, out), w)); });
        fill(output.m_FloatValues, written.m_FloatValues, sums.m_FloatValues, defaults->m_FloatValues,
             [](float& out, const float& in, float w) { out += w * in; });
    }
    // Normalization must follow the filling above, as adding the default changes the length once
    // more. It also removes any scale left by weights that do not total 1.
    const uint32_t n = Span(output.m_QuaternionValues.count, written.m_QuaternionValues.count);
    for (uint32_t i = 0; i < n; ++i)
        if (written.m_QuaternionValues[i])
            output.m_QuaternionValues[i] = NormalizeQuaternion(output.m_QuaternionValues[i]);
}

// Called once per layer, in stacking order. A set flag in stillDefault means no earlier layer has
// touched the value, so the flags have to be set before the first layer; those still set
// afterwards mark values this function has never written to the output.
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& stillDefault, float w)
{
    auto blend = [&](auto& out, const auto& fallback, const auto& in, const OffsetArray<bool>& flags, OffsetArray<bool>& untouched, auto&& combine) {
        const uint32_t n = Span(Span(out.count, fallback.count, in.count), flags.count, untouched.count, out.count);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!flags[i])
                continue;
            // The first layer to reach a value blends over the default, since the output holds
            // nothing meaningful for it yet. Later layers blend over the result so far.
            const auto base = untouched[i] ? fallback[i] : out[i];
            out[i] = combine(base, in[i]);
            untouched[i] = false;
        }
    };
    // With base 2, input 6 and weight 0.25, an override gives 2 + 4 * 0.25 = 3 and an additive
    // layer 2 + 6 * 0.25 = 3.5. At full weight an override returns the input itself, free of
    // rounding.
    auto vector = [&](const float3& base, const float3& in) {
        if (additive)
            return ValueAdd(base, ValueScale(in, w));
        return w < 1.0f ? ValueAdd(base, ValueScale(ValueSub(in, base), w)) : in;
    };
    blend(output.m_PositionValues, defaults.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues, stillDefault.m_PositionValues, vector);
    blend(output.m_ScaleValues, defaults.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues, stillDefault.m_ScaleValues, vector);
    blend(output.m_QuaternionValues, defaults.m_QuaternionValues, layer.m_QuaternionValues, layerMask.m_QuaternionValues,
          stillDefault.m_QuaternionValues, [&](const float4& base, const float4& in) {
              // Scaling x, y and z but not w and then normalizing shrinks the rotation towards
              // identity, reaching it at weight 0. The angle does not follow the weight exactly: a
              // 90 degree turn at weight 0.5 becomes about 53 degrees. Multiplying on the right
              // applies the delta in the base's own frame, matching SubtractValueArrayReference.
              if (additive)
                  return QuaternionMultiply(base, NormalizeQuaternion(float4{in.x * w, in.y * w, in.z * w, in.w}));
              // Normalized linear blend along the shorter way. The input is aligned first, as
              // otherwise a base and an input of opposite sign would blend through a near-zero
              // quaternion.
              if (w < 1.0f)
                  return NormalizeQuaternion(ValueAdd(base, ValueScale(ValueSub(AlignTo(in, base), base), w)));
              return in;
          });
    blend(output.m_FloatValues, defaults.m_FloatValues, layer.m_FloatValues, layerMask.m_FloatValues, stillDefault.m_FloatValues,
          [&](float base, float in) {
              if (additive)
                  return base + w * in;
              return w < 1.0f ? w * in + (1.0f - w) * base : in;
          });
    // Integers cannot be mixed, so the layer wins only above half weight, and exactly 0.5 keeps
    // the base. An additive layer also replaces the integer instead of adding to it.
    blend(output.m_IntValues, defaults.m_IntValues, layer.m_IntValues, layerMask.m_IntValues, stillDefault.m_IntValues,
          [&](int32_t base, int32_t in) { return w > 0.5f ? in : base; });
}

// Turns a pose into differences from the reference, the form an additive layer takes. Values
// outside the mask, integers and bools stay as they are.
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto each = [](auto& out, const auto& ref, const OffsetArray<bool>& flags, auto&& change) {
        const uint32_t n = Span(out.count, ref.count, flags.count);
        for (uint32_t i = 0; i < n; ++i)
            if (flags[i])
                out[i] = change(out[i], ref[i]);
    };
    each(values.m_PositionValues, reference.m_PositionValues, mask.m_PositionValues, [](const float3& v, const float3& r) { return ValueSub(v, r); });
    // Scales are subtracted, not divided, because the additive blend adds them back; an unchanged
    // scale thus becomes 0, not 1.
    each(values.m_ScaleValues, reference.m_ScaleValues, mask.m_ScaleValues, [](const float3& v, const float3& r) { return ValueSub(v, r); });
    each(values.m_FloatValues, reference.m_FloatValues, mask.m_FloatValues, [](float v, float r) { return v - r; });
    // The delta is conjugate(r) * v, so r * delta gives v again for a unit reference. Putting the
    // conjugate on the other side would no longer fit the additive blend, which multiplies the
    // delta on the right of its base.
    each(values.m_QuaternionValues, reference.m_QuaternionValues, mask.m_QuaternionValues,
         [](const float4& v, const float4& r) { return NormalizeQuaternion(QuaternionMultiply(ValueConjugate(r), v)); });
}
} // namespace vantim
