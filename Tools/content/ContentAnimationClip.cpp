/*
 * Turns a clip's editable curves into the sampled constant and the binding list that the player
 * reads. The clip is checked first, then its key span gives a list of frame times, each curve is
 * sampled at those times into an AuthoredBinding, and the bindings are ordered with the varying
 * ones ahead of the constant ones. BuildConstant then runs twice over the same input, once to
 * measure and once to fill the clip's own block. Failures come back as false with a field path and
 * a reason, and a legacy clip stops after the checks without a constant.
 */
#include "Tools/content/ContentAnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/meshes/PackedBitVector.h"

namespace
{
using vantim::ClipMuscleConstant;

// Transform bindings: the attribute says which value, the curve count follows.
constexpr uint32_t kTransformPosition = 1;
constexpr uint32_t kTransformRotation = 2;
constexpr uint32_t kTransformScale = 3;
constexpr uint32_t kTransformEuler = 4;
// Goes into a binding's customType, not its attribute, when an Animator curve names one of the
// muscle clip's own values; the attribute then holds the slot number.
constexpr uint8_t kAnimatorAttribute = 8;
constexpr int32_t kAnimatorClassID = 95;
// Samples beyond this make a clip too long to author (a minute at 60 frames per second of 1000 curves).
constexpr uint64_t kMaxDenseSamples = 4u << 20;

// Bindings keep paths and attribute names only as this CRC32 of their bytes, so a name here must
// match the hashed text exactly, case included.
uint32_t Hash(const EngineString& text)
{
    return ComputeCRC32(text.data(), text.size());
}

// A property that another class's animation binding animates (a renderer's
// material values) is stored with that binding's kind and attribute, as the
// player would resolve it; false when no registered binding knows it.
bool ResolveCustomBinding(const AnimationClip::FloatCurve& curve, AnimationClip::GenericBinding& out)
{
    // Animator curves never get this far in the search: those that match no muscle slot keep the
    // plain hash of their attribute, as do all curves when no cache exists.
    const GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    if (cache == nullptr || curve.classID == kAnimatorClassID)
        return false;
    GenericBinding resolved;
    cache->CreateGenericBinding(std::string(curve.path.c_str()), curve.classID, curve.script.GetInstanceID(), std::string(curve.attribute.c_str()), false, resolved);
    // A customType of zero means that no registered binding took the property; out is then left
    // untouched and the caller falls back to the attribute's hash.
    if (resolved.customType == 0)
        return false;
    out.customType = resolved.customType;
    out.attribute = resolved.attribute;
    return true;
}

// One binding with its curves' values at the sample times.
struct AuthoredBinding
{
    // One binding can own several curves: four for a rotation, three for a position, scale or
    // Euler curve, one for a float or object curve. The constant flag speaks for all of them
    // together.
    AnimationClip::GenericBinding binding;
    std::vector<std::vector<float>> samples;  // per curve, per frame
    bool constant = true;
};

// Works on any key list with a time member, so value curves and object curves share it. An empty
// list passes.
template<class Keys>
bool CheckKeys(const Keys& keys, const std::string& path, std::string& field, std::string& error)
{
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (!std::isfinite(keys[i].time))
        {
            field = path;
            error = "key " + std::to_string(i) + " has a time that is not finite";
            return false;
        }
        // Equal times are refused as well: keys at 0, 0.5 and 0.5 fail at key 2. The later steps
        // count on this order when they take the first and last key as the curve's span.
        if (i > 0 && !(keys[i - 1].time < keys[i].time))
        {
            field = path;
            error = "key " + std::to_string(i) + " is not after key " + std::to_string(i - 1) + " (keys must be in ascending time)";
            return false;
        }
    }
    return true;
}

bool Finite(float v)
{
    return std::isfinite(v);
}
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const Quaternionf& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Finite checks run before the player's own rule so that the error can name the key at fault.
// Infinite slopes are refused here along with infinite values.
template<class Curve>
bool CheckCurve(const Curve& curve, const std::string& path, std::string& field, std::string& error)
{
    const auto& keys = curve.GetKeys();
    if (!CheckKeys(keys, path, field, error))
        return false;
    for (size_t i = 0; i < keys.size(); ++i)
        if (!Finite(keys[i].value) || !Finite(keys[i].inSlope) || !Finite(keys[i].outSlope))
        {
            field = path;
            error = "key " + std::to_string(i) + " has a value or slope that is not finite";
            return false;
        }
    // The rule the player checks the stored curve by: values within range
    // over every segment.
    if (const char* fault = FindClipCurveFault(curve))
    {
        field = path;
        error = std::string("the curve cannot be sampled: ") + fault;
        return false;
    }
    return true;
}

// An unknown class ID is refused for every curve, but a script is required only for
// ManagedBehaviour, since the class alone does not tell which script's property is meant.
bool CheckClass(int32_t classID, const PPtr<ManagedScript>& script, const std::string& path, std::string& field, std::string& error)
{
    if (FindTypeByClassID(classID) == nullptr)
    {
        field = path + ".classID";
        error = "no class has the ID " + std::to_string(classID);
        return false;
    }
    if (classID == ClassID::ManagedBehaviour && static_cast<ManagedScript*>(script) == nullptr)
    {
        field = path + ".script";
        error = "a script property's curve must name its script";
        return false;
    }
    return true;
}

// The caller starts with start at plus infinity and stop at minus infinity, so the first curve
// sets both ends and later ones can only push them outwards.
void Widen(float& start, float& stop, float first, float last)
{
    start = std::min(start, first);
    stop = std::max(stop, last);
}

// Replaces out.samples with one row per component and one column per frame. The curve is evaluated
// once per frame and the component callback picks value c out of the result, so one routine serves
// floats, vectors and quaternions.
template<class Curve, class Component>
void SampleCurve(const Curve& curve, const std::vector<float>& times, AuthoredBinding& out, int components, Component component)
{
    out.samples.assign(size_t(components), std::vector<float>(times.size()));
    for (size_t f = 0; f < times.size(); ++f)
    {
        const auto value = curve.EvaluateClamp(times[f]);
        for (int c = 0; c < components; ++c)
            out.samples[size_t(c)][f] = component(value, c);
    }
}

// Compares bits, not numbers, so 0.0 and -0.0 count as different and no change is lost. A single
// varying component makes the whole binding dense, which keeps its components next to each other
// in the curve order.
void MarkConstant(AuthoredBinding& binding)
{
    binding.constant = true;
    for (const std::vector<float>& curve : binding.samples)
        for (float v : curve)
            if (std::memcmp(&v, &curve.front(), sizeof(float)) != 0)
                binding.constant = false;
}

// Lays the constant out in the allocator: dense bindings first, then constant ones.
// What a description states of its constant: the play settings, not computed from the curves.
struct ClipSettings
{
    // These defaults stand when the clip had no constant before.
    float cycleOffset = 0.0f, level = 0.0f, orientationOffsetY = 0.0f;
    bool mirror = false, loopTime = false, loopBlend = false, loopBlendOrientation = false, loopBlendPositionY = false;
    bool loopBlendPositionXZ = false, startAtOrigin = true, keepOriginalOrientation = false, keepOriginalPositionY = true;
    bool keepOriginalPositionXZ = false, heightFromFeet = false;

    // Take and Give must list the same fields: the old constant is released between the two calls,
    // so a setting missing from either one falls back to the new record's own value.
    void Take(const ClipMuscleConstant& c)
    {
        cycleOffset = c.m_CycleOffset;
        level = c.m_Level;
        orientationOffsetY = c.m_OrientationOffsetY;
        mirror = c.m_Mirror;
        loopTime = c.m_LoopTime;
        loopBlend = c.m_LoopBlend;
        loopBlendOrientation = c.m_LoopBlendOrientation;
        loopBlendPositionY = c.m_LoopBlendPositionY;
        loopBlendPositionXZ = c.m_LoopBlendPositionXZ;
        startAtOrigin = c.m_StartAtOrigin;
        keepOriginalOrientation = c.m_KeepOriginalOrientation;
        keepOriginalPositionY = c.m_KeepOriginalPositionY;
        keepOriginalPositionXZ = c.m_KeepOriginalPositionXZ;
        heightFromFeet = c.m_HeightFromFeet;
    }
    void Give(ClipMuscleConstant& c) const
    {
        c.m_CycleOffset = cycleOffset;
        c.m_Level = level;
        c.m_OrientationOffsetY = orientationOffsetY;
        c.m_Mirror = mirror;
        c.m_LoopTime = loopTime;
        c.m_LoopBlend = loopBlend;
        c.m_LoopBlendOrientation = loopBlendOrientation;
        c.m_LoopBlendPositionY = loopBlendPositionY;
        c.m_LoopBlendPositionXZ = loopBlendPositionXZ;
        c.m_StartAtOrigin = startAtOrigin;
        c.m_KeepOriginalOrientation = keepOriginalOrientation;
        c.m_KeepOriginalPositionY = keepOriginalPositionY;
        c.m_KeepOriginalPositionXZ = keepOriginalPositionXZ;
        c.m_HeightFromFeet = heightFromFeet;
    }
};

// The first denseBindings entries of ordered go to the dense part, the rest to the constant part.
// Returns null as soon as an allocation it checks fails. The sequence and sizes of the allocations
// depend only on the arguments, which lets the caller measure with one run and fill an exactly
// sized block with the next.
ClipMuscleConstant* BuildConstant(vantim::memory::Allocator& allocator, const std::vector<AuthoredBinding*>& ordered, size_t denseBindings,
                                  const std::vector<float>& times, float sampleRate, float start, float stop, const ClipSettings& settings)
{
    ClipMuscleConstant* constant = vantim::NewBlobRecord<ClipMuscleConstant>(allocator);
    vantim::Clip* record = constant != nullptr ? vantim::NewBlobRecord<vantim::Clip>(allocator) : nullptr;
    if (record == nullptr)
        return nullptr;
    constant->m_Clip = record;
    uint32_t denseCurves = 0, constantCurves = 0;
    for (size_t b = 0; b < ordered.size(); ++b)
        (b < denseBindings ? denseCurves : constantCurves) += uint32_t(ordered[b]->samples.size());
    const uint32_t curves = denseCurves + constantCurves;
    vantim::DenseClip& dense = record->m_DenseClip;
    dense.m_CurveCount = denseCurves;
    dense.m_FrameCount = denseCurves > 0 ? int32_t(times.size()) : 0;
    dense.m_SampleRate = sampleRate;
    dense.m_BeginTime = start;
    // The product fits in 32 bits because the caller has already limited frames times curves to
    // 4194304.
    if (!dense.m_SampleArray.Allocate(allocator, uint32_t(dense.m_FrameCount) * denseCurves) ||
        !record->m_ConstantClip.data.Allocate(allocator, constantCurves) || !constant->m_ValueArrayDelta.Allocate(allocator, curves))
        return nullptr;
    record->m_Binding = vantim::NewBlobRecord<vantim::ValueArrayConstant>(allocator);
    if (record->m_Binding.IsNull() || !record->m_Binding->m_ValueArray.Allocate(allocator, curves))
        return nullptr;
    uint32_t curve = 0;
    for (size_t b = 0; b < ordered.size(); ++b)
        for (const std::vector<float>& values : ordered[b]->samples)
        {
            // Dense samples lie frame by frame: with 7 dense curves, curve 3 of frame 2 is at 2 *
            // 7 + 3 = 17. The curve counter runs on into the constant part, so curve 9 is then
            // found at position 9 - 7 = 2 of the constant data.
            if (b < denseBindings)
                for (size_t f = 0; f < values.size(); ++f)
                    dense.m_SampleArray[f * denseCurves + curve] = values[f];
            else
                record->m_ConstantClip.data[curve - denseCurves] = values.front();
            // Taken from the first and last sample, not from the keys. Every curve has at least
            // one sample, so front and back are valid, and a constant curve gets the same value
            // twice.
            constant->m_ValueArrayDelta[curve].m_Start = values.front();
            constant->m_ValueArrayDelta[curve].m_Stop = values.back();
            const AnimationClip::GenericBinding& binding = ordered[b]->binding;
            // All components of one binding share this ID; only the curve index tells them apart.
            record->m_Binding->m_ValueArray[curve] = vantim::ValueConstant{binding.path ^ binding.attribute, 1, curve};
            // Records which curve drives the muscle slot. The range test protects the fixed index
            // array against a customType of the same number that carries some other attribute.
            if (binding.customType == kAnimatorAttribute && binding.attribute < uint32_t(vantim::kMuscleClipAttributeCount))
                constant->m_IndexArray[binding.attribute] = int32_t(curve);
            ++curve;
        }
    constant->m_StartTime = start;
    constant->m_StopTime = stop;
    settings.Give(*constant);
    return constant;
}
} // namespace

// Everything up to the sample rate check only reads the clip, so a refusal there leaves it as it
// was. From the compression step on, the clip is changed in place.
bool AuthorAnimationClip(AnimationClip& clip, std::string& field, std::string& error)
{
    // Every curve is checked, legacy clips included: the legacy player samples them as they are.
    for (size_t i = 0; i < clip.m_RotationCurves.size(); ++i)
        if (!CheckCurve(clip.m_RotationCurves[i].curve, "m_RotationCurves[" + std::to_string(i) + "].curve", field, error))
            return false;
    // The names go with the lists so that an error can give the path of the exact curve, such as
    // m_ScaleCurves[2].curve.
    const std::pair<const char*, std::vector<AnimationClip::Vector3Curve>*> vectorLists[] = {
        {"m_EulerCurves", &clip.m_EulerCurves}, {"m_PositionCurves", &clip.m_PositionCurves}, {"m_ScaleCurves", &clip.m_ScaleCurves}};
    for (const auto& [name, list] : vectorLists)
        for (size_t i = 0; i < list->size(); ++i)
            if (!CheckCurve((*list)[i].curve, std::string(name) + "[" + std::to_string(i) + "].curve", field, error))
                return false;
    for (size_t i = 0; i < clip.m_FloatCurves.size(); ++i)
    {
        const std::string path = "m_FloatCurves[" + std::to_string(i) + "]";
        if (!CheckCurve(clip.m_FloatCurves[i].curve, path + ".curve", field, error) ||
            !CheckClass(clip.m_FloatCurves[i].classID, clip.m_FloatCurves[i].script, path, field, error))
            return false;
    }
    for (size_t i = 0; i < clip.m_PPtrCurves.size(); ++i)
    {
        const std::string path = "m_PPtrCurves[" + std::to_string(i) + "]";
        const auto& keys = clip.m_PPtrCurves[i].curve;
        if (!CheckKeys(keys, path + ".curve", field, error) || !CheckClass(clip.m_PPtrCurves[i].classID, clip.m_PPtrCurves[i].script, path, field, error))
            return false;
    }
    for (size_t i = 0; i < clip.m_Events.size(); ++i)
    {
        // Unlike keys, events may share a time: 1.0 followed by 1.0 passes, 1.0 followed by 0.9
        // does not.
        if (!std::isfinite(clip.m_Events[i].time) || (i > 0 && clip.m_Events[i].time < clip.m_Events[i - 1].time))
        {
            field = "m_Events[" + std::to_string(i) + "].time";
            error = "event times must be finite and in ascending order";
            return false;
        }
        if (clip.m_Events[i].functionName.empty())
        {
            field = "m_Events[" + std::to_string(i) + "].functionName";
            error = "an event must name the method it calls";
            return false;
        }
    }
    // Written as a negated comparison so that NaN fails too. The rate is a divisor further down
    // and must not be zero.
    if (!(clip.m_SampleRate > 0.0f) || !std::isfinite(clip.m_SampleRate))
    {
        field = "m_SampleRate";
        error = "the sample rate must be a positive number of frames per second";
        return false;
    }

    // A compressed clip's rotations are sampled as the player will hold them.
    if (clip.m_Compressed)
    {
        // The round trip overwrites the rotation curves with what is left after packing, so the
        // samples below show the same loss of precision.
        std::vector<CompressedAnimationCurve> packed;
        clip.CompressRotationCurves(packed);
        clip.DecompressRotationCurves(packed);
    }
    ClipSettings settings;
    // Must come before the release below, because the described constant belongs to the muscle
    // clip that is about to go.
    if (const ClipMuscleConstant* described = clip.GetMuscleClipConstantForEditing())
        settings.Take(*described);
    clip.ReleaseMuscleClip();
    if (clip.m_Legacy)
        return true;

    // The clip's span, from its keys.
    float start = INFINITY, stop = -INFINITY;
    // Only the first and last key of each curve are looked at, which is enough because CheckKeys
    // has made sure that they ascend. Curves without keys do not take part.
    for (const auto& c : clip.m_RotationCurves)
        if (c.curve.GetKeyCount() > 0)
            Widen(start, stop, c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
    for (const auto& [name, list] : vectorLists)
        for (const auto& c : *list)
            if (c.curve.GetKeyCount() > 0)
                Widen(start, stop, c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
    for (const auto& c : clip.m_FloatCurves)
        if (c.curve.GetKeyCount() > 0)
            Widen(start, stop, c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
    for (const auto& c : clip.m_PPtrCurves)
        if (!c.curve.empty())
            Widen(start, stop, c.curve.front().time, c.curve.back().time);
    // Still true only when no curve has a key. The clip then spans 0 to 0, which gives one frame
    // below.
    if (start > stop)
    {
        start = 0.0f;
        stop = 0.0f;
    }
    // Rounds the length to the nearest whole frame and adds one for the frame at the start: 1
    // second at 60 per second gives floor(60.5) + 1 = 61.
    const double frames = std::floor(double(stop - start) * double(clip.m_SampleRate) + 0.5) + 1.0;
    std::vector<float> times;
    // Capped because the size check comes later, and a long span at a high rate could otherwise
    // ask for an enormous block here.
    times.reserve(size_t(std::min(frames, 1e7)));

    std::vector<AuthoredBinding> bindings;
    auto transformBinding = [&](const EngineString& path, uint32_t attribute) {
        AuthoredBinding b;
        b.binding.path = Hash(path);
        b.binding.attribute = attribute;
        b.binding.classID = ClassID::Transform;
        return b;
    };
    uint64_t curveCount = 0;
    curveCount += clip.m_RotationCurves.size() * 4 + (clip.m_EulerCurves.size() + clip.m_PositionCurves.size() + clip.m_ScaleCurves.size()) * 3;
    curveCount += clip.m_FloatCurves.size() + clip.m_PPtrCurves.size();
    // Done in double so that a huge frame count cannot wrap. Curves that turn out constant count
    // as well: 60 seconds at 60 per second are 3601 frames, so 1200 curves make 4321200 samples
    // and are refused.
    if (curveCount > vantim::kMaxClipCurveCount || frames * double(curveCount) > double(kMaxDenseSamples))
    {
        field = "m_FloatCurves";
        error = "the clip is too large to sample (" + std::to_string(curveCount) + " curves over " + std::to_string(int64_t(frames)) + " frames)";
        return false;
    }
    // Each time is computed from the frame number, so rounding errors do not add up. The last one
    // may overshoot and is held at stop: 0.58 seconds at 10 per second give 7 frames, the last at
    // 0.58 instead of 0.6.
    for (int64_t f = 0; f < int64_t(frames); ++f)
        times.push_back(std::min(stop, start + float(double(f) / double(clip.m_SampleRate))));

    // The binding is pushed first and sampled in place; the reference from back() is used before
    // the next push can move it.
    for (const auto& c : clip.m_RotationCurves)
    {
        bindings.push_back(transformBinding(c.path, kTransformRotation));
        SampleCurve(c.curve, times, bindings.back(), 4, [](const Quaternionf& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w; });
    }
    const std::pair<uint32_t, const std::vector<AnimationClip::Vector3Curve>*> vectorBindings[] = {
        {kTransformPosition, &clip.m_PositionCurves}, {kTransformScale, &clip.m_ScaleCurves}, {kTransformEuler, &clip.m_EulerCurves}};
    for (const auto& [attribute, list] : vectorBindings)
        for (const auto& c : *list)
        {
            bindings.push_back(transformBinding(c.path, attribute));
            SampleCurve(c.curve, times, bindings.back(), 3, [](const Vector3f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; });
        }
    for (const auto& c : clip.m_FloatCurves)
    {
        AuthoredBinding b;
        b.binding.path = Hash(c.path);
        b.binding.classID = uint16_t(c.classID);
        b.binding.script = PPtr<Object>(c.script.GetInstanceID());
        // An Animator curve is first looked up among the muscle clip's slots. If that fails, a
        // registered custom binding is tried, and last of all the attribute is stored as its plain
        // hash.
        const int slot = c.classID == kAnimatorClassID ? vantim::FindMuscleClipAttribute(Hash(c.attribute)) : -1;
        if (slot >= 0)
        {
            b.binding.customType = kAnimatorAttribute;
            b.binding.attribute = uint32_t(slot);
        }
        else if (!ResolveCustomBinding(c, b.binding))
            b.binding.attribute = Hash(c.attribute);
        bindings.push_back(b);
        SampleCurve(c.curve, times, bindings.back(), 1, [](float v, int) { return v; });
    }
    dynamic_array<PPtr<Object>> mapping(kMemDynamicArray);
    // Shared by all object curves of the clip, so an object used by two curves takes one place in
    // the mapping.
    std::map<InstanceID, size_t> mappingIndex;
    for (const auto& c : clip.m_PPtrCurves)
    {
        AuthoredBinding b;
        b.binding.path = Hash(c.path);
        b.binding.attribute = Hash(c.attribute);
        b.binding.classID = uint16_t(c.classID);
        b.binding.script = PPtr<Object>(c.script.GetInstanceID());
        b.binding.isPPtrCurve = 1;
        // Each key's object once in the mapping; the curve's values are positions in it.
        std::vector<float> indices;
        for (const auto& key : c.curve)
        {
            // An object already seen keeps its first position: keys A, B, A give the mapping A, B
            // and the values 0, 1, 0.
            const auto [entry, added] = mappingIndex.emplace(key.value.GetInstanceID(), mapping.size());
            if (added)
                mapping.push_back(key.value);
            indices.push_back(float(entry->second));
        }
        // A step curve: each frame takes the last key at or before it (keys and frames both ascend).
        b.samples.assign(1, std::vector<float>(times.size(), indices.empty() ? 0.0f : indices.front()));
        // The cursor only moves forward, so the keys are walked once for all frames. With keys at
        // 0 and 0.5 holding 0 and 1, the frames 0, 0.25 and 0.5 get 0, 0 and 1. Frames before the
        // first key keep the first key's value from the fill above.
        size_t key = 0;
        for (size_t f = 0; f < times.size(); ++f)
        {
            while (key + 1 < c.curve.size() && c.curve[key + 1].time <= times[f])
                ++key;
            if (!indices.empty() && c.curve[key].time <= times[f])
                b.samples[0][f] = indices[key];
        }
        bindings.push_back(std::move(b));
    }

    // Holds pointers into bindings, so nothing may be added to that vector from here on.
    std::vector<AuthoredBinding*> ordered;
    for (AuthoredBinding& b : bindings)
    {
        MarkConstant(b);
        if (!b.constant)
            ordered.push_back(&b);
    }
    const size_t denseBindings = ordered.size();
    for (AuthoredBinding& b : bindings)
        if (b.constant)
            ordered.push_back(&b);

    // Measured once in a scratch block, then laid out in one block of that size.
    vantim::memory::ChainedAllocator scratch(uint64_t(64) << 20);
    // The scratch block is only for measuring; its contents are dropped, and the distance its
    // cursor moved becomes the size to reserve.
    if (BuildConstant(scratch, ordered, denseBindings, times, clip.m_SampleRate, start, stop, settings) == nullptr)
    {
        field = "m_MuscleClip";
        error = "out of memory while building the muscle clip constant";
        return false;
    }
    const uint64_t size = uint64_t(scratch.GetCursor() - scratch.GetTailDataStart());
    clip.m_MuscleClipSize = uint32_t(size);
    vantim::memory::ChainedAllocator& allocator = clip.GetBlobAllocator();
    allocator.Reserve(size);
    ClipMuscleConstant* constant = BuildConstant(allocator, ordered, denseBindings, times, clip.m_SampleRate, start, stop, settings);
    if (constant == nullptr)
    {
        field = "m_MuscleClip";
        error = "out of memory while building the muscle clip constant";
        return false;
    }
    clip.SetMuscleClipConstant(constant);
    // Same order as the curves in the constant. Bindings carry no curve index, so their position
    // is what ties them to their values.
    for (const AuthoredBinding* b : ordered)
        clip.m_ClipBindingConstant.genericBindings.push_back(b->binding);
    clip.m_ClipBindingConstant.pptrCurveMapping = mapping;
    return true;
}
