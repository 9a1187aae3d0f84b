/*
 * Merges the curve bindings of many animation clips into one list of distinct values and records,
 * for each clip, which of its curves feeds which value. BuildAnimationSetBindings finds the
 * distinct bindings through a hash map, sorts them, numbers them per value type and then walks the
 * clips a second time to fill their index tables with those numbers.
 * BuildControllerAnimationSetBindings does this for a controller and adds one value mask per
 * layer. Everything is allocated from the caller's allocator and owned by the returned set, which
 * DestroyAnimationSetBindings frees as a whole, while the clips are only pointed to.
 */
#include "Runtime/animation/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/animation/vantim/PortNames.h"

namespace
{
using namespace vantim;

constexpr uint16_t kTransformClassID = 4;
constexpr uint16_t kSetBindingsAnimatorClassID = 95;
constexpr uint8_t kMuscleCustomType = 8;

enum MergeState : uint8_t
{
    kNotSeen = 0,
    kConstant = 2,
    kVarying = 3,
};

// Replaces the script reference by its instance ID, so that the key is made of plain values that
// can be compared and ordered.
GenericBinding KeyOf(const AnimationClip::GenericBinding& binding)
{
    return GenericBinding{binding.path, binding.attribute, binding.script.GetInstanceID(), binding.classID, binding.customType, binding.isPPtrCurve};
}

bool IsTransform(const GenericBinding& binding)
{
    return binding.classID == kTransformClassID;
}

bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == kTransformRotation || attribute == kTransformEulerRotation;
}

// Rotations and Euler rotations of one path share a slot.
uint32_t SharedAttribute(uint32_t attribute)
{
    return attribute == kTransformEulerRotation ? uint32_t(kTransformRotation) : attribute;
}

// A binding as the merge keys it; the map's empty slot is the one key that is not live.
struct MergeKey
{
    GenericBinding binding;
    bool live;
};

// Keys that MergeKeyEqual calls equal must hash alike, which is why the shared attribute goes in
// and not the raw one. Class, script and custom type are left out: keys that differ only there
// collide and are told apart by the comparison.
struct MergeKeyHash
{
    size_t operator()(const MergeKey& key) const { return size_t(uint32_t(key.binding.path ^ (SharedAttribute(key.binding.attribute) * 65537u))); }
};

struct MergeKeyEqual
{
    bool operator()(const MergeKey& a, const MergeKey& b) const
    {
        if (a.live != b.live)
            return false;
        // Two empty keys are equal whatever their binding holds, as the map needs to recognise its
        // empty slots.
        if (!a.live)
            return true;
        const GenericBinding& x = a.binding;
        const GenericBinding& y = b.binding;
        if (x.path != y.path || x.script != y.script || x.classID != y.classID || x.isPPtrCurve != y.isPPtrCurve ||
            SharedAttribute(x.attribute) != SharedAttribute(y.attribute))
            return false;
        // The custom type is ignored between rotations, because an Euler curve carries its
        // rotation order there. An Euler binding with custom type 14 and a quaternion binding with
        // 0 on the same path, class and script thus meet in one record.
        return x.customType == y.customType || (IsRotationAttribute(x.attribute) && IsRotationAttribute(y.attribute));
    }
};

// What the clips together say about one binding. The key is the one of the first clip that brought
// it. The state only moves from not seen to constant to varying, never back. The constants have
// room for four floats, the size of a quaternion, and valueIndex counts within its valueType, with
// -1 for a binding that gets no slot.
struct MergedBinding
{
    GenericBinding key;
    uint8_t state = kNotSeen;
    float constants[4] = {};
    uint32_t valueType = kLastType;
    int32_t valueIndex = -1;
};

int ComponentCount(const GenericBinding& binding)
{
    return IsTransform(binding) ? TransformBindingComponentCount(int32_t(binding.attribute)) : 1;
}

bool IsMotionCurve(const GenericBinding& binding)
{
    return binding.classID == kSetBindingsAnimatorClassID && binding.customType == kMuscleCustomType && binding.attribute <= uint32_t(kLastRootMotionAttribute);
}

// The merge order: varying before constant, transforms by kind then path, the rest by class, kind, path, script, attribute.
bool SortsBefore(const MergedBinding& a, const MergedBinding& b)
{
    // Only transforms can be constant, so the sorted list holds the varying transforms, then all
    // other bindings, then the constant transforms. The count of non-constant transforms and the
    // list of constant values rely on this.
    if (a.state != b.state)
        return a.state > b.state;
    const GenericBinding& x = a.key;
    const GenericBinding& y = b.key;
    const bool xTransform = IsTransform(x), yTransform = IsTransform(y);
    if (xTransform && yTransform)
    {
        if (SharedAttribute(x.attribute) != SharedAttribute(y.attribute))
            return SharedAttribute(x.attribute) < SharedAttribute(y.attribute);
        return x.path < y.path;
    }
    if (xTransform != yTransform)
        return xTransform;
    if (x.classID != y.classID)
        return x.classID < y.classID;
    if (x.isPPtrCurve != y.isPPtrCurve)
        return x.isPPtrCurve < y.isPPtrCurve;
    if (x.customType != y.customType)
        return x.customType < y.customType;
    if (x.path != y.path)
        return x.path < y.path;
    if (x.script != y.script)
        return x.script < y.script;
    return SharedAttribute(x.attribute) < SharedAttribute(y.attribute);
}

// A count of zero gives null and leaves ok alone, so null by itself is no failure. After one
// failed allocation the following calls do nothing, which lets callers chain several and test ok
// once at the end. The memory is not initialised.
template<class T>
T* AllocateArray(memory::Allocator& allocator, uint64_t count, bool& ok)
{
    if (count == 0 || !ok)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(count * sizeof(T), alignof(T)));
    ok = array != nullptr;
    return array;
}

void FreeArray(memory::Allocator& allocator, void* array)
{
    if (array != nullptr)
        allocator.Deallocate(array);
}

// A curve number too large for the tables becomes -1, the same mark as a slot for which the clip
// has no curve.
int16_t CurveIndex(uint64_t curve)
{
    return curve <= uint64_t(kMaxClipCurveCount) ? int16_t(curve) : int16_t(-1);
}
} // namespace

// Tells how many consecutive curves a transform binding takes up in its clip. Both passes over the
// clips add these counts to find where a binding starts: position, rotation and Euler rotation in
// a row start at curves 0, 3 and 7, and the next binding at 10.
int TransformBindingComponentCount(int32_t kind)
{
    switch (kind)
    {
        case kTransformPosition:
        case kTransformScale:
        case kTransformEulerRotation: return 3;
        case kTransformRotation: return 4;
        default: return 1;
    }
}

ControllerClipSet* CreateControllerClipSet(uint32_t clipCount, int32_t layerCount, uint32_t parameterCount, memory::Allocator& allocator)
{
    ControllerClipSet* set = static_cast<ControllerClipSet*>(allocator.Allocate(sizeof(ControllerClipSet), alignof(ControllerClipSet)));
    if (set == nullptr)
        return nullptr;
    std::memset(set, 0, sizeof(ControllerClipSet));
    set->layerCount = layerCount;
    set->clipCount = clipCount;
    set->parameterCount = parameterCount;
    set->gravityWeightIndex = -1;
    set->secondIndex = -1;
    bool ok = true;
    set->clips = AllocateArray<ControllerClipEntry>(allocator, clipCount, ok);
    set->parameterBindings = AllocateArray<int32_t>(allocator, parameterCount, ok);
    // The layer count is signed; a negative one gives no array, and the loops over the layers then
    // don't run.
    set->layerMasks = AllocateArray<ValueArrayMask*>(allocator, uint64_t(std::max(layerCount, 0)), ok);
    set->values = ok ? NewBlobRecord<ValueArrayConstant>(allocator) : nullptr;
    if (set->values == nullptr)
    {
        DestroyControllerClipSet(set, allocator);
        return nullptr;
    }
    // Clips that don't take part in the merge keep these zeroes, so their curve tables stay null.
    if (set->clips != nullptr)
        std::memset(set->clips, 0, sizeof(ControllerClipEntry) * clipCount);
    // -1 means that no curve drives the parameter.
    for (uint32_t i = 0; i < parameterCount; ++i)
        set->parameterBindings[i] = -1;
    for (int32_t i = 0; i < layerCount; ++i)
        set->layerMasks[i] = nullptr;
    return set;
}

// Frees the tables of each clip entry before the array that holds their pointers. The clip
// pointers and pptrCurveMapping are left alone, as they belong to the clips.
void DestroyControllerClipSet(ControllerClipSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    if (set->layerMasks != nullptr)
        for (int32_t i = 0; i < set->layerCount; ++i)
            DestroyValueArrayMask(set->layerMasks[i], allocator);
    if (set->clips != nullptr)
        for (uint32_t i = 0; i < set->clipCount; ++i)
        {
            const ControllerClipEntry& entry = set->clips[i];
            for (void* array : {(void*)entry.positions, (void*)entry.quaternions, (void*)entry.eulers, (void*)entry.rotationOrders, (void*)entry.scales,
                                (void*)entry.floats, (void*)entry.pptrs})
                FreeArray(allocator, array);
        }
    FreeArray(allocator, set->clips);
    FreeArray(allocator, set->parameterBindings);
    FreeArray(allocator, set->layerMasks);
    DestroyValueArrayConstant(set->values, allocator);
    allocator.Deallocate(set);
}

// Builds the set in two passes over the clips, first merging and then indexing. The clips array
// must hold clipCount pointers, some of which may be null, and parameters may be null. On a failed
// allocation the result is null.
AnimationSetBindings* BuildAnimationSetBindings(AnimationClip* const* clips, uint32_t clipCount, int32_t layerCount, const ValueArrayConstant* parameters,
                                                memory::Allocator& allocator)
{
    ControllerClipSet* clipSet = CreateControllerClipSet(clipCount, layerCount, parameters != nullptr ? parameters->m_ValueArray.count : 0, allocator);
    if (clipSet == nullptr)
        return nullptr;
    clipSet->secondIndex = 4;

    // The clips that count: a live clip with a muscle clip.
    std::vector<uint32_t> counted;
    // Each clip keeps its entry at its own position, even if it is null or has no muscle clip.
    // Only the positions in counted take part in the later passes.
    for (uint32_t j = 0; j < clipCount; ++j)
    {
        AnimationClip* clip = clips[j];
        clipSet->clips[j].clip = clip;
        if (clip == nullptr || clip->GetMuscleClipConstant() == nullptr || clip->m_MuscleClipSize == 0)
            continue;
        counted.push_back(j);
        for (const AnimationClip::GenericBinding& binding : clip->m_ClipBindingConstant.genericBindings)
            if (IsMotionCurve(KeyOf(binding)))
                clipSet->rootMotion = 1;
        // Points into the clip itself, so the clip must outlive the set.
        clipSet->clips[j].pptrCurveMapping = &clip->m_ClipBindingConstant.pptrCurveMapping;
    }

    // One record per distinct binding, found through the map.
    std::vector<MergedBinding> merged;
    google::dense_hash_map<MergeKey, uint32_t, MergeKeyHash, MergeKeyEqual> byKey;
    // The map needs its empty key before the first insert, and that key may never be inserted. A
    // default binding could also be a real one, so the live flag keeps the two apart.
    byKey.set_empty_key(MergeKey{GenericBinding(), false});
    for (uint32_t j : counted)
    {
        const AnimationClip& clip = *clips[j];
        const Clip* curves = clip.GetMuscleClipConstant()->m_Clip.Get();
        // A clip numbers its streamed curves first, then the dense ones, then the constants.
        // Curves below this count change over time, and those from it on are looked up in the
        // constant data.
        const uint64_t sampled = curves != nullptr ? uint64_t(curves->m_StreamedClip.curveCount) + curves->m_DenseClip.m_CurveCount : 0;
        const float* constants = curves != nullptr ? curves->m_ConstantClip.data.begin() : nullptr;
        const uint64_t constantCount = curves != nullptr ? curves->m_ConstantClip.data.count : 0;
        // Number of the clip's curve at which the current binding starts.
        uint64_t c = 0;
        for (const AnimationClip::GenericBinding& stored : clip.m_ClipBindingConstant.genericBindings)
        {
            const GenericBinding binding = KeyOf(stored);
            // The size of merged is the index the new record will get, so the push must follow at
            // once if the key was new. The reference to the record is taken only after that push,
            // which may move the vector's contents.
            const auto inserted = byKey.insert({MergeKey{binding, true}, uint32_t(merged.size())});
            if (inserted.second)
                merged.push_back(MergedBinding{binding});
            MergedBinding& record = merged[inserted.first->second];
            const int n = ComponentCount(binding);
            // A binding counts as constant only if all its components lie in the constant data.
            // With 10 sampled curves, a position starting at curve 12 reads constants 2 to 4 and
            // needs at least 5 of them. All other bindings, including those that aren't
            // transforms, are varying.
            if (IsTransform(binding) && c >= sampled && c - sampled + uint64_t(n) <= constantCount)
            {
                const float* values = constants + (c - sampled);
                // The first clip sets the values and later clips must match them bit for bit. If
                // two clips hold (0, 1, 0) the binding stays constant; a third with (0, 2, 0)
                // makes it varying for the whole set. A clip that lacks the binding has no
                // influence.
                if (record.state == kNotSeen)
                {
                    record.state = kConstant;
                    std::memcpy(record.constants, values, sizeof(float) * size_t(n));
                }
                else if (record.state == kConstant && std::memcmp(record.constants, values, sizeof(float) * size_t(n)) != 0)
                    record.state = kVarying;
            }
            else
                record.state = kVarying;
            // Must advance for every binding, whatever its kind, or all later bindings of the clip
            // would read the wrong curves.
            c += uint64_t(n);
        }
    }

    std::vector<uint32_t> order(merged.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&merged](uint32_t a, uint32_t b) { return SortsBefore(merged[a], merged[b]); });

    // One running number per value type, handed out in sorted order. Rotations and Euler rotations
    // draw from the same counter.
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, pptrs = 0;
    uint64_t transformCount = 0, constantCount = 0, floatBindings = 0, pptrBindings = 0;
    for (uint32_t i : order)
    {
        MergedBinding& record = merged[i];
        const GenericBinding& key = record.key;
        if (IsTransform(key))
        {
            ++transformCount;
            // Must count the same floats that the fill loop below copies for constant transforms,
            // because the array is allocated to exactly this size.
            if (record.state != kVarying)
                constantCount += uint64_t(ComponentCount(key));
            switch (key.attribute)
            {
                case kTransformPosition: record.valueType = kPositionType, record.valueIndex = int32_t(positions++); break;
                case kTransformScale: record.valueType = kScaleType, record.valueIndex = int32_t(scales++); break;
                case kTransformRotation:
                case kTransformEulerRotation: record.valueType = kQuaternionType, record.valueIndex = int32_t(rotations++); break;
                // A transform of another kind is still listed as a binding, but it keeps index -1
                // and gets no slot in the clips' tables.
                default: break;
            }
        }
        else if (key.isPPtrCurve != 0)
        {
            record.valueType = kIntType;
            record.valueIndex = int32_t(pptrs++);
            ++pptrBindings;
        }
        else if (key.classID == kSetBindingsAnimatorClassID && key.customType == kMuscleCustomType)
            continue;
        else
        {
            record.valueType = kFloatType;
            record.valueIndex = int32_t(floats++);
            ++floatBindings;
        }
    }

    bool ok = true;
    AnimationSetBindings* set = static_cast<AnimationSetBindings*>(allocator.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings)));
    ok = set != nullptr;
    if (ok)
    {
        std::memset(set, 0, sizeof(AnimationSetBindings));
        set->clipBindingSet = clipSet;
        set->genericBindings = AllocateArray<GenericBinding>(allocator, floatBindings, ok);
        set->pptrBindings = AllocateArray<GenericBinding>(allocator, pptrBindings, ok);
        set->transformBindings = AllocateArray<TransformBinding>(allocator, transformCount, ok);
        set->constantValues = AllocateArray<float>(allocator, constantCount, ok);
    }
    const uint64_t valueCount = floatBindings + pptrBindings + transformCount;
    if (ok && valueCount > 0)
        ok = InitializeValueArrayConstant(*clipSet->values, kLastType, uint32_t(valueCount), allocator) != nullptr;
    if (!ok)
    {
        if (set != nullptr)
            set->clipBindingSet = clipSet;
        // Destroying the set frees the clip set with it. Only if the set itself could not be
        // allocated must the clip set be freed on its own.
        DestroyAnimationSetBindings(set, allocator);
        if (set == nullptr)
            DestroyControllerClipSet(clipSet, allocator);
        return nullptr;
    }

    // The lists in sorted order; the value constant lists floats, object references, then transforms.
    for (uint32_t i : order)
    {
        const MergedBinding& record = merged[i];
        const GenericBinding& key = record.key;
        if (IsTransform(key))
        {
            // The arrays are raw memory, so the elements are constructed in place.
            new (&set->transformBindings[set->transformBindingCount]) TransformBinding{key.path, int32_t(key.attribute)};
            ++set->transformBindingCount;
            // Varying transforms come first, so the last write leaves their exact number. With
            // five transforms of which three vary, the result is 3, and the constant values belong
            // to transforms 3 and 4, one after the other.
            if (record.state == kVarying)
                set->nonConstantTransformCount = uint32_t(set->transformBindingCount);
            else
                for (int k = 0; k < ComponentCount(key); ++k)
                    set->constantValues[set->constantValueCount++] = record.constants[k];
        }
        else if (record.valueType == kIntType)
            new (&set->pptrBindings[set->pptrBindingCount++]) GenericBinding(key);
        else if (record.valueType == kFloatType)
            new (&set->genericBindings[set->genericBindingCount++]) GenericBinding(key);
    }
    // Position in the value list across all types, while m_Index restarts for each type. Two
    // floats, one object reference and three transforms take entries 0 to 1, 2, and 3 to 5. Floats
    // and references can use i as their index because they were numbered in the same sorted order
    // in which they were listed.
    uint32_t entry = 0;
    for (uint64_t i = 0; i < set->genericBindingCount; ++i)
        clipSet->values->m_ValueArray[entry++] = ValueConstant{set->genericBindings[i].attribute, kFloatType, uint32_t(i)};
    for (uint64_t i = 0; i < set->pptrBindingCount; ++i)
        clipSet->values->m_ValueArray[entry++] = ValueConstant{set->pptrBindings[i].attribute, kIntType, uint32_t(i)};
    for (uint32_t i : order)
        if (IsTransform(merged[i].key))
        {
            // The entry is used up even for a transform without an index, so the transforms here
            // keep the order of transformBindings. Such an entry stays as it was initialised.
            ValueConstant& value = clipSet->values->m_ValueArray[entry++];
            if (merged[i].valueIndex >= 0)
                value = ValueConstant{merged[i].key.path, merged[i].valueType, uint32_t(merged[i].valueIndex)};
        }

    // Per counted clip, the curve of each slot.
    for (uint32_t j : counted)
    {
        const AnimationClip& clip = *clips[j];
        ControllerClipEntry& clipEntry = clipSet->clips[j];
        // The tables have the same sizes for every counted clip, so one value index works across
        // all of them. A type without values gives a null table, and the fills below then write
        // nothing.
        clipEntry.positions = AllocateArray<int16_t>(allocator, positions, ok);
        clipEntry.quaternions = AllocateArray<int16_t>(allocator, rotations, ok);
        clipEntry.eulers = AllocateArray<int16_t>(allocator, rotations, ok);
        clipEntry.rotationOrders = AllocateArray<uint8_t>(allocator, rotations, ok);
        clipEntry.scales = AllocateArray<int16_t>(allocator, scales, ok);
        clipEntry.floats = AllocateArray<int16_t>(allocator, floats, ok);
        clipEntry.pptrs = AllocateArray<int16_t>(allocator, pptrs, ok);
        if (!ok)
            break;
        // Values that this clip doesn't animate keep -1.
        std::fill_n(clipEntry.positions, positions, int16_t(-1));
        std::fill_n(clipEntry.quaternions, rotations, int16_t(-1));
        std::fill_n(clipEntry.eulers, rotations, int16_t(-1));
        std::fill_n(clipEntry.rotationOrders, rotations, uint8_t(0));
        std::fill_n(clipEntry.scales, scales, int16_t(-1));
        std::fill_n(clipEntry.floats, floats, int16_t(-1));
        std::fill_n(clipEntry.pptrs, pptrs, int16_t(-1));
        uint64_t c = 0, needed = 0;
        for (const AnimationClip::GenericBinding& stored : clip.m_ClipBindingConstant.genericBindings)
        {
            const GenericBinding binding = KeyOf(stored);
            // Always found, since the first pass inserted every binding of the same clips.
            const auto found = byKey.find(MergeKey{binding, true});
            const MergedBinding& record = merged[found->second];
            const int n = ComponentCount(binding);
            const int32_t index = record.valueIndex;
            if (index >= 0)
                switch (record.valueType)
                {
                    case kPositionType: clipEntry.positions[index] = CurveIndex(c); break;
                    case kScaleType: clipEntry.scales[index] = CurveIndex(c); break;
                    case kFloatType: clipEntry.floats[index] = CurveIndex(c); break;
                    case kIntType: clipEntry.pptrs[index] = CurveIndex(c); break;
                    case kQuaternionType:
                        // Both tables use the same index, and the clip fills the one that fits its
                        // kind of curve, leaving -1 in the other. This lets one clip rotate an
                        // object by quaternion and another by Euler angles through one value.
                        if (binding.attribute == kTransformEulerRotation)
                        {
                            clipEntry.eulers[index] = CurveIndex(c);
                            // Custom types from 10 on carry the rotation order as an offset: 14
                            // gives order 4, and anything below 10 gives 0.
                            clipEntry.rotationOrders[index] = uint8_t(binding.customType >= 10 ? binding.customType - 10 : 0);
                        }
                        else
                            clipEntry.quaternions[index] = CurveIndex(c);
                        break;
                    default: break;
                }
            // The state is the merged one, so a curve that is constant in this clip is still
            // needed if other clips differ. As c only grows, the last varying binding sets the
            // end: a varying position at curve 0, a constant rotation at 3 and a float at 7 give
            // 8.
            if (record.state == kVarying)
                needed = c + uint64_t(n);
            c += uint64_t(n);
        }
        // Curves the muscle clip refers to by index are needed too. Index 12 asks for 13 curves,
        // and negative entries refer to none.
        for (int32_t index : clip.GetMuscleClipConstant()->m_IndexArray)
            if (index >= 0)
                needed = std::max<uint64_t>(needed, uint64_t(index) + 1);
        clipEntry.neededCurveCount = uint32_t(needed);
    }
    if (!ok)
    {
        DestroyAnimationSetBindings(set, allocator);
        return nullptr;
    }

    // A float curve of the Animator named like a parameter drives that parameter.
    if (parameters != nullptr)
        for (uint64_t i = 0; i < set->genericBindingCount; ++i)
        {
            const GenericBinding& binding = set->genericBindings[i];
            if (binding.classID != kSetBindingsAnimatorClassID)
                continue;
            // The search doesn't stop at the first match, so parameters with the same ID are all
            // bound. If several curves match one parameter, the last one in the list stays. The
            // stored number is also the curve's float index.
            for (uint32_t p = 0; p < parameters->m_ValueArray.count; ++p)
                if (parameters->m_ValueArray[p].m_ID == binding.attribute)
                    clipSet->parameterBindings[p] = int32_t(i);
        }
    const int32_t gravity = FindValueIndex(clipSet->values, GetPortId(kGravityWeightPort));
    // The search gives a position in the whole value list; what is stored is the value's index
    // within its own type.
    clipSet->gravityWeightIndex = gravity >= 0 ? int32_t(clipSet->values->m_ValueArray[gravity].m_Index) : -1;
    return set;
}

// Uses the controller's own values as the parameters and then gives each layer a mask that says
// which of the merged values it may write. If a mask can't be created, the whole set is destroyed
// and null is returned.
AnimationSetBindings* BuildControllerAnimationSetBindings(const ControllerConstant& constant, const dynamic_array<PPtr<AnimationClip>>& clipReferences,
                                                          memory::Allocator& allocator)
{
    std::vector<AnimationClip*> clips(clipReferences.size());
    // Positions are kept even for references that resolve to null, so clip numbers in the set
    // equal those in the controller.
    for (size_t i = 0; i < clipReferences.size(); ++i)
        clips[i] = clipReferences[i];
    AnimationSetBindings* set =
        BuildAnimationSetBindings(clips.data(), uint32_t(clips.size()), int32_t(constant.GetLayerCount()), constant.m_Values.Get(), allocator);
    if (set == nullptr)
        return nullptr;
    ControllerClipSet& clipSet = *set->clipBindingSet;
    const ValueArrayConstant& values = *clipSet.values;
    for (uint32_t l = 0; l < constant.GetLayerCount(); ++l)
    {
        ValueArrayMask* mask = CreateValueArrayMask(values, allocator);
        if (mask == nullptr)
        {
            DestroyAnimationSetBindings(set, allocator);
            return nullptr;
        }
        // From here on the clip set owns the mask and frees it with its other layers.
        clipSet.layerMasks[l] = mask;
        const LayerConstant* layer = constant.m_LayerArray[l].Get();
        const SkeletonMask* skeleton = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
        // A layer without a skeleton mask, or with an empty one, lets every value through. It also
        // keeps the search below from touching a null skeleton.
        const bool everything = skeleton == nullptr || skeleton->m_Data.empty();
        for (const ValueConstant& value : values.m_ValueArray)
        {
            OffsetArray<bool>* group = nullptr;
            switch (value.m_Type)
            {
                case kFloatType: group = &mask->m_FloatValues; break;
                case kIntType: group = &mask->m_IntValues; break;
                case kPositionType: group = &mask->m_PositionValues; break;
                case kQuaternionType: group = &mask->m_QuaternionValues; break;
                case kScaleType: group = &mask->m_ScaleValues; break;
                default: break;
            }
            // Values without one of the five types have no flag in the mask, and an index beyond
            // the group is skipped.
            if (group == nullptr || value.m_Index >= group->count)
                continue;
            // Floats and values with ID 0 are on in every layer. Any other value needs a skeleton
            // entry with its ID as path hash and a weight above zero, so an entry listed with
            // weight 0 leaves it off.
            bool flag = everything || value.m_Type == kFloatType || value.m_ID == 0;
            for (uint32_t e = 0; !flag && e < skeleton->m_Data.count; ++e)
                flag = skeleton->m_Data[e].m_PathHash == value.m_ID && skeleton->m_Data[e].m_Weight > 0.0f;
            (*group)[value.m_Index] = flag;
        }
    }
    return set;
}

// Accepts null. Frees the four lists, the clip set with its masks and tables, and last the set
// itself, whose pointers are needed until then. It must get the allocator the set was built with.
void DestroyAnimationSetBindings(AnimationSetBindings* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    FreeArray(allocator, set->genericBindings);
    FreeArray(allocator, set->pptrBindings);
    FreeArray(allocator, set->transformBindings);
    FreeArray(allocator, set->constantValues);
    DestroyControllerClipSet(set->clipBindingSet, allocator);
    allocator.Deallocate(set);
}
