/*
 * Holds an animation clip's curves, muscle constant and events, loads and stores them, measures
 * the time they span and fires events as playback moves. Transfer visits the fields in a fixed
 * order and packs or unpacks the rotation curves of a compressed clip. Reads other than JSON end
 * in CheckAfterRead, which drops what cannot be sampled or fired and leaves the events in the time
 * order that GetRange and FireEventsBetween rely on. The measured range is cached until a load or
 * repair resets it. The changed callback and the event firer are shared by all clips.
 */
#include "Runtime/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <limits>
#include <type_traits>

#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/animation/vantim/ClipValueRules.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/PackedBitVector.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AnimationClip)
NORVA_IMPLEMENT_OBJECT_FACTORY(AnimationClip)

namespace
{
// Null while nobody listens, so it is tested before each call. The event firer below is called
// untested, because its setter never stores null.
AnimationClipChangedCallback g_ClipChanged = nullptr;
AnimationEventFirer g_EventFirer = &FireAnimationEvent;

// The option bit under which a compressed clip neither reads nor writes its compressed list.
constexpr uint32_t kSkipCompressedRotationCurves = 0x02000000;
constexpr int32_t kAnimatorClassID = 95;
// One event walk covers at most this many passes of a looping clip, those
// nearest the current time: a frame that crosses more (a tiny clip played
// fast) fires each event a few times, not once per pass crossed.
constexpr double kMaxEventPasses = 4;

// An inverted pair that marks the cache as empty. GetRange cannot produce it as a result, since it
// turns exactly this pair into 0 to 1.
const std::pair<float, float> kRangeNotComputed(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());

// The list is circular with the head as its own end mark: an empty list is a head that points at
// itself both ways, so walks stop on reaching the head again.
void ResetLegacyList(LegacyStateLink& head)
{
    head.previous = &head;
    head.next = &head;
}
} // namespace

AnimationEventFirer GetAnimationEventFirer()
{
    return g_EventFirer;
}

// Null restores the default firer. The previous one is returned so that a caller can put it back.
AnimationEventFirer SetAnimationEventFirer(AnimationEventFirer firer)
{
    const AnimationEventFirer previous = g_EventFirer;
    g_EventFirer = firer != nullptr ? firer : &FireAnimationEvent;
    return previous;
}

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_CachedRange(kRangeNotComputed)
{
    ResetLegacyList(m_LegacyStates);
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
}

void AnimationClip::InitializeClass()
{
    // Ties the field name m_UseCompression to m_Compressed, the name Transfer uses. CleanupClass
    // takes the entry out again.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
}

void AnimationClip::CleanupClass()
{
    UnregisterFieldRenames("AnimationClip");
}

void AnimationClip::SetClipChangedCallback(AnimationClipChangedCallback callback)
{
    g_ClipChanged = callback;
}

// The callback runs first, with a null clip, while the state list is still whole. Nodes left in
// the list afterwards are unlinked one by one, so that none keeps a pointer into the destroyed
// head. Users are told before the base class cleans up.
void AnimationClip::CleanupBeforeDestroy()
{
    if (g_ClipChanged != nullptr)
        g_ClipChanged(nullptr, &m_LegacyStates);
    LegacyStateLink* node = m_LegacyStates.next;
    while (node != &m_LegacyStates && node != nullptr)
    {
        // Read before the links are cleared, or the walk would lose its way to the rest.
        LegacyStateLink* next = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = next;
    }
    ResetLegacyList(m_LegacyStates);
    NotifyUsers(Messages::kOnDidDeleteMotion);
    Super::CleanupBeforeDestroy();
}

void AnimationClip::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    NotifyUsers(Messages::kOnDidModifyMotion);
    // The cached range may describe curves held before this load, so the next GetRange measures
    // again.
    m_CachedRange = kRangeNotComputed;
    if (g_ClipChanged != nullptr)
        g_ClipChanged(this, &m_LegacyStates);
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base class replaces the name; null counts as an empty name. Setting the
    // same name again notifies nobody.
    const bool changed = std::strcmp(GetName(), name != nullptr ? name : "") != 0;
    Super::SetName(name);
    if (changed)
        NotifyUsers(Messages::kOnDidModifyMotion);
}

// The size decides whether the clip has a constant, not the pointer: TransferMuscleClip makes a
// record even when the stored size is 0, and that empty record must not be taken for real data.
const vantim::ClipMuscleConstant* AnimationClip::GetMuscleClipConstant() const
{
    return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

// Makes the record on the first call and returns the same one afterwards. It does not set the
// size, so GetMuscleClipConstant goes on answering null while that is 0.
vantim::ClipMuscleConstant* AnimationClip::CreateMuscleClipConstant()
{
    if (m_MuscleClip == nullptr)
    {
        m_BlobAllocator.Reserve(m_MuscleClipSize);
        m_MuscleClip = vantim::NewBlobRecord<vantim::ClipMuscleConstant>(m_BlobAllocator);
    }
    return m_MuscleClip;
}

// The record lives in the blob allocator's memory, so the pointer is cleared before that memory
// goes. The bindings describe the constant's curves and have no use without it.
void AnimationClip::ReleaseMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_BlobAllocator.Release();
    m_ClipBindingConstant.genericBindings.clear_and_free();
    m_ClipBindingConstant.pptrCurveMapping.clear_and_free();
}

// Taken from the muscle constant alone: a constant running from 0.5 to 2 gives 1.5, while a clip
// that has only curves gives 0. FireEventsBetween treats that 0 as a clip to be walked once.
float AnimationClip::GetDuration() const
{
    const vantim::ClipMuscleConstant* constant = GetMuscleClipConstant();
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const vantim::ClipMuscleConstant* constant = GetMuscleClipConstant();
    return constant != nullptr ? constant->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    const vantim::ClipMuscleConstant* constant = GetMuscleClipConstant();
    if (constant == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(constant->m_AverageSpeed.x, constant->m_AverageSpeed.y, constant->m_AverageSpeed.z);
}

// Scales the length of the average speed by 1 + (w / 2) squared, w being the average angular
// speed. A speed of (3, 0, 4) has length 5; with w = 1 the result is 5 * 1.25 = 6.25.
float AnimationClip::GetTurnAdjustedSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float half = GetAverageAngularSpeed() * 0.5f;
    const double h = double(half);
    return float(double(length) * (1.0 + h * h));
}

// Looks for Animator attributes numbered above the root motion ones, so a clip that only moves its
// root does not count. Float curves are matched through the checksum of their attribute name,
// bindings through the number they already store.
bool AnimationClip::HasHumanoidCurves() const
{
    for (const FloatCurve& curve : m_FloatCurves)
        if (curve.classID == kAnimatorClassID &&
            vantim::FindMuscleClipAttribute(ComputeCRC32(curve.attribute.data(), curve.attribute.size())) > vantim::kLastRootMotionAttribute)
            return true;
    if (GetMuscleClipConstant() != nullptr)
        for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
            if (binding.classID == kAnimatorClassID && binding.attribute > uint32_t(vantim::kLastRootMotionAttribute))
                return true;
    return false;
}

bool AnimationClip::GetLoopTime() const
{
    const vantim::ClipMuscleConstant* constant = GetMuscleClipConstant();
    return constant != nullptr && constant->m_LoopTime;
}

// Starts from an inverted span and lets each source widen it, so false means that nothing had a
// time, with start and stop left at +infinity and -infinity. Only the first and last key of a
// curve are read, which needs keys in time order. A legacy clip ignores the constant's times.
bool AnimationClip::GetSpanWithoutEvents(float& start, float& stop) const
{
    start = std::numeric_limits<float>::infinity();
    stop = -std::numeric_limits<float>::infinity();
    if (!m_Legacy)
        if (const vantim::ClipMuscleConstant* constant = GetMuscleClipConstant())
        {
            start = constant->m_StartTime;
            stop = constant->m_StopTime;
        }
    auto widen = [&](float first, float last) {
        start = std::min(start, first);
        stop = std::max(stop, last);
    };
    for (const QuaternionCurve& c : m_RotationCurves)
        if (c.curve.GetKeyCount() > 0)
            widen(c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
    for (const std::vector<Vector3Curve>* list : {&m_EulerCurves, &m_PositionCurves, &m_ScaleCurves})
        for (const Vector3Curve& c : *list)
            if (c.curve.GetKeyCount() > 0)
                widen(c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
    for (const FloatCurve& c : m_FloatCurves)
        if (c.curve.GetKeyCount() > 0)
            widen(c.curve.GetKey(0).time, c.curve.GetKey(c.curve.GetKeyCount() - 1).time);
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            widen(c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    return start <= stop;
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kRangeNotComputed)
        return m_CachedRange;
    float start = 0.0f;
    float stop = 0.0f;
    // The return value is not needed here: a clip without times leaves the inverted pair, which
    // the events can still narrow to a real span and which is otherwise caught below.
    GetSpanWithoutEvents(start, stop);
    if (!m_Events.empty())
    {
        // The first and last event stand for the whole list, so it must be in time order. A time
        // that is not finite is passed over, as it would make the range endless or NaN.
        if (std::isfinite(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    // Neither curves nor events gave a time: the clip gets a length of one second rather than an
    // inverted range.
    if (start == std::numeric_limits<float>::infinity() && stop == -std::numeric_limits<float>::infinity())
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = {start, stop};
    return m_CachedRange;
}

void AnimationClip::FireEventsBetween(Norva::Component& component, const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo,
                                      bool negativeSpeed, float previousTime, float currentTime)
{
    const float p = previousTime;
    const float c = currentTime;
    if (p == c || m_Events.empty() || std::isnan(p) || std::isnan(c))
        return;
    const bool forward = p < c;
    if (forward && negativeSpeed)
        return;
    const float d = GetDuration();
    // A clip that does not loop, or has no positive length, is walked once:
    // a duration of 0 would ask for endless passes.
    double loops = 1.0;
    // Forward passes that end before the previous time fire nothing: the
    // walk starts one pass before the first that can reach past it.
    double first = 0.0;
    if (d < c && GetLoopTime() && d > 0.0f)
    {
        // Example: length 2, previous 6.5, current 7, last event at 1.5. loops is floor(3.5) + 1 =
        // 4 and first is floor(5 / 2) - 1 = 1, so the passes start at 2, 4 and 6. An event at 1
        // then falls at 3, 5 and 7, and only 7 lies in the step.
        loops = std::floor(double(c) / double(d)) + 1.0;
        if (loops < 1.0)
            return;
        if (forward)
            first = std::max(0.0, std::floor((double(p) - double(m_Events.back().time)) / double(d)) - 1.0);
    }
    // A last event with a negative time can push the start beyond the last pass; the clamp makes
    // that zero passes instead of a negative number.
    first = std::min(first, loops);
    double passes = loops - first;
    // Written as a negated comparison so that NaN is capped as well. With length 0.5, a step from
    // 0 to 10 and a last event at 0.25 there are 21 passes; forward, first becomes 17 and the
    // passes starting at 8.5, 9, 9.5 and 10 are walked.
    if (!(passes <= kMaxEventPasses))
    {
        // Said once per clip: the same times come back every frame.
        if (!m_EventPassesCapped)
            WarningStringObject(Format("AnimationClip '%s': events between %g and %g would take %.0f loops of the clip; only the %s %.0f are walked "
                                       "(said once for this clip).",
                                       GetName(), p, c, passes, forward ? "last" : "first", kMaxEventPasses),
                                GetInstanceID());
        m_EventPassesCapped = true;
        // Forward, the passes nearest the current time; backward, the first
        // ones, as the later ones lie ever further behind it.
        if (forward)
            first = loops - kMaxEventPasses;
        passes = kMaxEventPasses;
    }
    // Walk by index: a script may change the clip's events while it hears one.
    for (int pass = 0; pass < int(passes); ++pass)
    {
        // Multiplied out in double for each pass and rounded to float once, so no error builds up
        // from pass to pass.
        const float o = float(double(d) * (first + double(pass)));
        if (forward)
        {
            for (size_t k = 0; k < m_Events.size(); ++k)
            {
                const float e = o + m_Events[k].time;
                // Later events lie further ahead still, so the pass can end here. This relies on
                // the time order of the list.
                if (e > c)
                    break;
                if (p < e)
                    g_EventFirer(m_Events[k], component, nullptr, stateInfo, clipInfo);
            }
        }
        else
        {
            for (size_t k = m_Events.size(); k-- > 0;)
            {
                // The event fired just before may have shortened the list below this index.
                if (k >= m_Events.size())
                    break;
                const float e = m_Events[k].time - o;
                if (c <= e && e < p)
                    g_EventFirer(m_Events[k], component, nullptr, stateInfo, clipInfo);
                // Going down the list, times only get earlier: once one is at or before the
                // current time, the rest cannot lie in the step.
                if (!(e > c))
                    break;
            }
        }
    }
}

namespace
{
// Float and object-reference curves store the same fields around their keys.
template<class Curve, class TransferFunction>
void TransferPropertyCurve(Curve& record, TransferFunction& transfer)
{
    // Both curve types go through this one list of fields, so a change here alters the stored
    // layout of float and object reference curves alike.
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.attribute, "attribute");
    transfer.Transfer(record.path, "path");
    transfer.Transfer(record.classID, "classID");
    transfer.Transfer(record.script, "script");
}
} // namespace

template<class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    TransferPropertyCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::PPtrCurve::Transfer(TransferFunction& transfer)
{
    TransferPropertyCurve(*this, transfer);
}

NORVA_INSTANTIATE_TRANSFER(AnimationClip::FloatCurve)
NORVA_INSTANTIATE_TRANSFER(AnimationClip::PPtrCurve)

template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    // The option matters only for a compressed clip; an uncompressed one still passes through both
    // fields, the packed one being empty.
    const bool skipCompressed = m_Compressed && transfer.HasOption(kSkipCompressedRotationCurves);
    if constexpr (TransferFunction::kIsRemap)
    {
        return;
    }
    else if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaReferenceMember);
        if (!skipCompressed)
        {
            // An empty local list is enough to describe the field's layout. When the option leaves
            // the field out of the data, the description has to leave it out too.
            std::vector<CompressedAnimationCurve> compressed;
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaReferenceMember);
        }
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaReferenceMember);
            // The packed field is stored even for an uncompressed clip, so it is read into a local
            // and thrown away to get past it.
            std::vector<CompressedAnimationCurve> dropped;
            transfer.Transfer(dropped, "m_CompressedRotationCurves", kMetaReferenceMember);
            return;
        }
        // A description states the rotations of a compressed clip as plain
        // curves, a dump as packed ones: either is taken.
        constexpr bool kAuthored = std::is_same_v<TransferFunction, JsonReadTransfer>;
        if constexpr (kAuthored)
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaReferenceMember);
        else
        {
            std::vector<QuaternionCurve> dropped;
            transfer.Transfer(dropped, "m_RotationCurves", kMetaReferenceMember);
        }
        if (skipCompressed)
            return;
        std::vector<CompressedAnimationCurve> compressed;
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaReferenceMember);
        // Decompressing replaces m_RotationCurves, so it must not run without packed data. From
        // JSON the field has to be present and not empty, or the plain curves read above would be
        // lost. A converting read needs the field to have been found; any other read takes it as
        // present.
        if (kAuthored ? transfer.LastFieldWasRead() && !compressed.empty() : (!TransferFunction::kIsConverting || transfer.LastFieldWasRead()))
            DecompressRotationCurves(compressed);
    }
    else
    {
        // Writing fills one of the two fields and leaves the other empty. A compressed clip keeps
        // plain curves in memory and packs them anew for each write.
        std::vector<QuaternionCurve> none;
        std::vector<CompressedAnimationCurve> compressed;
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaReferenceMember);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaReferenceMember);
            return;
        }
        transfer.Transfer(none, "m_RotationCurves", kMetaReferenceMember);
        if (skipCompressed)
            return;
        CompressRotationCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaReferenceMember);
    }
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    // The size goes first, because the reservation below uses it while reading.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::kIsTypeTree)
    {
        // Built from a default constant that lives only for the call.
        vantim::memory::ChainedAllocator scratch;
        vantim::BlobAllocatorScope scope(&scratch);
        if (vantim::ClipMuscleConstant* root = vantim::NewBlobRecord<vantim::ClipMuscleConstant>(scratch))
            transfer.Transfer(*root, "m_MuscleClip");
        return;
    }
    else
    {
        if (m_MuscleClip == nullptr)
        {
            // The stored size is only a hint for the reservation and is capped by
            // BlobReserveLimit, so a huge number in the data is not reserved as it stands.
            m_BlobAllocator.Reserve(std::min<uint64_t>(m_MuscleClipSize, vantim::BlobReserveLimit(transfer)));
            m_MuscleClip = vantim::NewBlobRecord<vantim::ClipMuscleConstant>(m_BlobAllocator);
        }
        // The scope must be open before the transfer, so that the parts of the constant made
        // during the call come from the clip's own allocator and live as long as the record.
        vantim::BlobAllocatorScope scope(&m_BlobAllocator);
        if (m_MuscleClip != nullptr)
        {
            transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
            return;
        }
        // Out of memory: the stored fields are consumed, nothing is kept.
        vantim::memory::ChainedAllocator scratch;
        vantim::BlobAllocatorScope scratchScope(&scratch);
        if (vantim::ClipMuscleConstant* root = vantim::NewBlobRecord<vantim::ClipMuscleConstant>(scratch))
            transfer.Transfer(*root, "m_MuscleClip");
    }
}

// Brings curves from older data to the current names, for example MotionT.x to RootT.x. The two
// tables are matched by index, so their order must agree. Only Animator curves are touched; the
// same attribute name on another class stays.
void AnimationClip::RenameRootMotionCurves()
{
    static const char* const kOld[7] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kNew[7] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        for (int i = 0; i < 7; ++i)
            if (curve.attribute == kOld[i])
            {
                curve.attribute = kNew[i];
                break;
            }
    }
}

// Counts single float curves, not bindings. A Transform binding with attribute 2 counts as four
// and one with 1, 3 or 4 as three; anything else is one. Transform bindings with attributes 1, 2
// and 3 plus one float binding give 3 + 4 + 3 + 1 = 11. CheckAfterRead holds the constant against
// this number.
uint64_t CountBoundCurves(const dynamic_array<AnimationClip::GenericBinding>& bindings)
{
    constexpr uint16_t kTransformClassID = 4;
    uint64_t curves = 0;
    for (const AnimationClip::GenericBinding& binding : bindings)
    {
        if (binding.classID == kTransformClassID && binding.customType == 0 && binding.attribute >= 1 && binding.attribute <= 4)
            curves += binding.attribute == 2 ? 4 : 3;
        else
            curves += 1;
    }
    return curves;
}

namespace
{
// Slopes are finite or +infinity (a step). NaN or -infinity would turn the
// segment's cubic, and so the pose, into NaN.
bool UsableSlope(float slope)
{
    return std::isfinite(slope) || slope == std::numeric_limits<float>::infinity();
}

// Together with the template below it lets CurveFault read floats, vectors and quaternions through
// the same call; a plain float has one lane and ignores the index.
float Lane(float value, int)
{
    return value;
}

template<class T>
float Lane(const T& value, int c)
{
    return value[c];
}

// The number of floats in a value: 1 for float, 3 for Vector3f, 4 for Quaternionf. It holds only
// for types made of nothing but floats.
template<class T>
constexpr int kLanes = int(sizeof(T) / sizeof(float));

// What keeps a stored curve from being sampled; null when nothing does.
template<class T>
const char* CurveFault(const AnimationCurveTpl<T>& curve)
{
    // Tests run from cheap to costly and each relies on the one before: times and values are known
    // to be finite before order and size are judged, and segments are built only from keys that
    // passed. An empty curve has no fault.
    const auto& keys = curve.GetKeys();
    float previous = -std::numeric_limits<float>::infinity();
    for (const KeyframeTpl<T>& key : keys)
    {
        for (int c = 0; c < kLanes<T>; ++c)
            if (!std::isfinite(key.time) || !std::isfinite(Lane(key.value, c)) || !UsableSlope(Lane(key.inSlope, c)) ||
                !UsableSlope(Lane(key.outSlope, c)))
                return "a key that is not finite";
        if (!vantim::IsSoundKeyTime(previous, key.time))
            return "keys out of time order";
        previous = key.time;
        for (int c = 0; c < kLanes<T>; ++c)
            if (!vantim::IsSoundClipValue(Lane(key.value, c)))
                return "a key value too large";
    }
    // Each segment as evaluation will build it, over its whole span.
    typename AnimationCurveTpl<T>::Cache segment;
    for (int i = 1; i < int(keys.size()); ++i)
    {
        // Sound keys can still give an unusable cubic. Two keys of value 0, one second apart,
        // leaving with slope 1e30 and arriving with -1e30, reach 2.5e29 halfway. The loop starts
        // at 1, so a single key has no segment to test.
        curve.CalculateCacheData(segment, i - 1, i, 0.0f);
        const float length = keys[size_t(i)].time - keys[size_t(i - 1)].time;
        for (int c = 0; c < kLanes<T>; ++c)
            if (!vantim::IsSoundClipSegment(Lane(segment.coeff[0], c), Lane(segment.coeff[1], c), Lane(segment.coeff[2], c),
                                            Lane(segment.coeff[3], c), length))
                return "a segment whose values are not finite or too large";
    }
    return nullptr;
}

// Object references are not interpolated, so only the key times matter here: no value, slope or
// segment tests.
const char* CurveFault(const dynamic_array<AnimationClip::PPtrKeyframe>& keys)
{
    float previous = -std::numeric_limits<float>::infinity();
    for (const AnimationClip::PPtrKeyframe& key : keys)
    {
        if (!std::isfinite(key.time))
            return "a key that is not finite";
        if (!vantim::IsSoundKeyTime(previous, key.time))
            return "keys out of time order";
        previous = key.time;
    }
    return nullptr;
}

} // namespace

// Makes the check callable from other files, as CurveFault is local to this one. The body is
// defined here, so each curve type used elsewhere needs its own instantiation line below.
template<class T>
const char* FindClipCurveFault(const AnimationCurveTpl<T>& curve)
{
    return CurveFault(curve);
}
template const char* FindClipCurveFault(const AnimationCurveTpl<float>&);
template const char* FindClipCurveFault(const AnimationCurveTpl<Vector3f>&);
template const char* FindClipCurveFault(const AnimationCurveTpl<Quaternionf>&);

namespace
{
// Drops, in order, every item refuse() answers true for; the count dropped.
template<class T, class Refuse>
size_t DropInOrder(std::vector<T>& items, Refuse refuse)
{
    // Packs the kept items towards the front in one pass and erases the tail. refuse() is called
    // exactly once per item, from first to last; DropUnsoundEvents depends on that, because its
    // test remembers the last kept time.
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (refuse(items[i]))
            continue;
        // Skips moving an item onto itself, which could leave its strings or keys empty.
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    const size_t dropped = items.size() - kept;
    items.erase(items.begin() + std::ptrdiff_t(kept), items.end());
    return dropped;
}

// Drops every curve of the list that cannot be sampled; names the first one.
template<class Curve>
size_t DropUnsoundCurves(std::vector<Curve>& curves, const char* kind, std::string& first)
{
    return DropInOrder(curves, [&](const Curve& curve) {
        const char* fault = CurveFault(curve.curve);
        // The caller passes the same string for every list, so only the first fault of the whole
        // clip is described while all of them are counted.
        if (fault != nullptr && first.empty())
            first = Format("the %s curve of '%s' first: %s", kind, curve.path.c_str(), fault);
        return fault != nullptr;
    });
}

std::string Plural(size_t count, const char* one, const char* many)
{
    return Format("%zu %s", count, count == 1 ? one : many);
}
} // namespace

size_t AnimationClip::DropUnsoundEvents(std::string& first)
{
    float start = 0.0f;
    float stop = 0.0f;
    // A clip of events alone spans what its events do.
    const bool spanned = GetSpanWithoutEvents(start, stop);
    // Advances only on events that are kept, so one bad event does not condemn those after it. In
    // a clip from 0 to 1 with events at 0.2, 5 and 0.6, the 5 is dropped and 0.6 is compared with
    // 0.2 and stays. Equal times are allowed.
    float previous = -std::numeric_limits<float>::infinity();
    return DropInOrder(m_Events, [&](const AnimationEvent& event) {
        // Both ends belong to the clip: an event exactly at start or stop is kept. Without a span
        // the bounds are infinite and inverted and would refuse everything, hence the spanned
        // test.
        const bool outside = spanned && (event.time < start || event.time > stop);
        // The finite test comes first, as NaN fails every comparison after it and would pass as a
        // good event.
        const std::string fault = !std::isfinite(event.time) ? "its time is not finite"
                                  : outside                  ? Format("it lies outside the clip, %g to %g", double(start), double(stop))
                                  : event.time < previous    ? "it comes before the event ahead of it"
                                                             : "";
        if (fault.empty())
            previous = event.time;
        else if (first.empty())
            first = Format("the event '%s' at %g first: %s", event.functionName.c_str(), double(event.time), fault.c_str());
        return !fault.empty();
    });
}

// The order matters: the sample rate is repaired before anything measures object reference curves,
// curves and constant are settled before the events are tested against the span they give, and the
// whole result is reported as one error line.
void AnimationClip::CheckAfterRead()
{
    // What was repaired or dropped, said in one line for the clip.
    std::vector<std::string> said;
    // The range divides by the rate: zero, negative or not finite would
    // give an object-reference curve an endless length.
    if (!(m_SampleRate > 0.0f && std::isfinite(m_SampleRate)))
    {
        said.push_back(Format("its sample rate %g is not a positive number; 60 is used", double(m_SampleRate)));
        m_SampleRate = 60.0f;
    }
    // Every stored curve of every kind: a curve that cannot be sampled goes
    // whole, so nothing it would give reaches a pose.
    std::string first;
    size_t dropped = DropUnsoundCurves(m_RotationCurves, "rotation", first);
    dropped += DropUnsoundCurves(m_EulerCurves, "Euler rotation", first);
    dropped += DropUnsoundCurves(m_PositionCurves, "position", first);
    dropped += DropUnsoundCurves(m_ScaleCurves, "scale", first);
    dropped += DropUnsoundCurves(m_FloatCurves, "float", first);
    dropped += DropUnsoundCurves(m_PPtrCurves, "object reference", first);
    if (dropped > 0)
        said.push_back(Format("%s cannot be sampled (%s); %s dropped", Plural(dropped, "curve", "curves").c_str(), first.c_str(),
                              dropped == 1 ? "the curve is" : "they are"));
    if (m_MuscleClip != nullptr)
    {
        std::string reason;
        // Needs the bindings, so Transfer must have read them before this runs. Releasing a
        // damaged constant clears the bindings and the size too, after which the clip's duration
        // is 0.
        if (!vantim::ValidateClipMuscleConstant(*m_MuscleClip, CountBoundCurves(m_ClipBindingConstant.genericBindings), reason))
        {
            said.push_back(Format("its muscle clip constant is damaged (%s); the clip's constant is dropped", reason.c_str()));
            ReleaseMuscleClip();
        }
    }
    // Last: the span the events must lie in comes from what is kept.
    first.clear();
    dropped = DropUnsoundEvents(first);
    if (dropped > 0)
        said.push_back(Format("%s cannot be fired (%s); %s dropped", Plural(dropped, "event", "events").c_str(), first.c_str(),
                              dropped == 1 ? "the event is" : "they are"));
    if (said.empty())
        return;
    // Reached only when something was changed; a range measured before that may no longer fit.
    m_CachedRange = kRangeNotComputed;
    std::string line = Format("AnimationClip '%s': ", GetName());
    for (size_t i = 0; i < said.size(); ++i)
        line += (i > 0 ? "; " : "") + said[i];
    ErrorStringObject(line + ".", GetInstanceID());
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    // The version written with new data. The conversions further down handle data of version 4 and
    // 5 or older.
    transfer.SetVersion(6);
    Super::Transfer(transfer);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    // The three flags can leave the position unaligned, so it is aligned before the curve lists.
    transfer.Align();
    // m_Compressed has to be transferred by now: it decides which of the two rotation fields
    // carries the data.
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kMetaReferenceMember);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaReferenceMember);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaReferenceMember);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaReferenceMember);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kMetaReferenceMember);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Runs after the float curves are read, as both the test and the renaming work on them.
        // The muscle constant comes later in the order.
        if (transfer.IsVersionSmallerOrEqual(4) && !HasHumanoidCurves())
            RenameRootMotionCurves();
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Stays 1 when the field is absent, so such data becomes a legacy clip. The outcome
            // replaces the m_Legacy value transferred above: 1 means legacy, any other number does
            // not.
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    // A constant holds no object references.
    if constexpr (!TransferFunction::kIsRemap)
        TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kMetaReferenceMember);
    if constexpr (TransferFunction::kIsReading)
    {
        for (AnimationEvent& event : m_Events)
        {
            // These pointers have meaning only while an event is being fired, so a freshly read
            // event starts without them.
            event.stateSender = nullptr;
            event.animatorStateInfo = nullptr;
            event.animatorClipInfo = nullptr;
        }
        // A description is checked by the content builder, which names the
        // field at fault; what the player loads is checked here.
        if constexpr (!std::is_same_v<TransferFunction, JsonReadTransfer>)
            CheckAfterRead();
    }
}

NORVA_IMPLEMENT_TRANSFER(AnimationClip)

// --- compressed rotation curves ---

namespace
{
// Sets the float layout's fields the codec keeps to itself, for the one case
// it answers differently: a list with no values keeps +inf, -inf and the asked bit size.
struct SlopeVectorAccess : PackedFloatVector
{
    // A member pointer named through the derived struct may reach protected fields, yet its type
    // belongs to PackedFloatVector, so it can be applied to any such vector without a cast.
    static void SetEmpty(PackedFloatVector& vector, uint8_t bitSize)
    {
        vector.*(&SlopeVectorAccess::m_Start) = std::numeric_limits<float>::infinity();
        vector.*(&SlopeVectorAccess::m_Range) = -std::numeric_limits<float>::infinity();
        vector.*(&SlopeVectorAccess::m_BitSize) = bitSize;
    }
};

// Six bits give 64 levels, so slopes come back as approximations.
constexpr int32_t kSlopeBits = 6;
} // namespace

// Stores times as differences in hundredths of a second, values as packed quaternions and slopes
// in six bits each. The result is lossy: a key at 0.128 comes back at 0.12.
void CompressRotationCurve(const AnimationClip::QuaternionCurve& curve, CompressedAnimationCurve& compressed)
{
    const AnimationClip::QuaternionKeyCurve& keys = curve.curve;
    const uint32_t n = uint32_t(keys.GetKeyCount());
    // Starts at 0, so only negative times shift the curve. The shift is not stored: keys at -0.5
    // and 1 come back at 0 and 1.5, which CompressRotationCurves warns about.
    float base = 0.0f;
    // Normally just the in slopes are stored and serve for both sides of a key. One NaN among them
    // makes the out slopes follow as a second block: three keys then hold 24 slopes instead of 12.
    bool nanInSlope = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const auto& key = keys.GetKey(int(i));
        base = std::min(base, key.time);
        for (float s : {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w})
            nanInSlope = nanInSlope || std::isnan(s);
    }
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    // A curve whose keys cannot have their room stays uncompressed (empty).
    if (!times.resize_initialized(n) || !values.resize_initialized(n))
        return;
    slopes.reserve(size_t(n) * (nanInSlope ? 8 : 4));
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const auto& key = keys.GetKey(int(i));
        const float scaled = (key.time - base) * 100.0f;
        // Converting a float outside the range of uint32_t is undefined, so negative and NaN times
        // become 0 and overly large ones the maximum.
        const uint32_t u = !(scaled >= 0.0f) ? 0u : (scaled >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(scaled));
        // Differences stay small and pack into fewer bits: keys at 0, 0.5 and 1.25 become 0, 50
        // and 125 and are stored as 0, 50 and 75. The subtraction is unsigned, so the keys must be
        // in time order.
        times[i] = u - previous;
        previous = u;
        values[i] = key.value;
        for (float s : {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w})
            slopes.push_back(s);
    }
    if (nanInSlope)
        for (uint32_t i = 0; i < n; ++i)
        {
            const auto& key = keys.GetKey(int(i));
            for (float s : {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w})
                slopes.push_back(s);
        }
    compressed.m_Times.PackInts(times.data(), n);
    compressed.m_Values.PackQuaternions(values.data(), n);
    compressed.m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), uint32_t(slopes.size()), kSlopeBits, false);
    if (slopes.empty())
        SlopeVectorAccess::SetEmpty(compressed.m_Slopes, kSlopeBits);
    compressed.m_PreInfinity = keys.GetPreInfinity();
    compressed.m_PostInfinity = keys.GetPostInfinity();
    compressed.m_Path.assign(curve.path.data(), curve.path.size());
}

// Old keys go first and the path is set before any test, so a curve that fails still has its path
// and holds no keys.
bool DecompressRotationCurve(const CompressedAnimationCurve& compressed, AnimationClip::QuaternionCurve& curve)
{
    AnimationClip::QuaternionKeyCurve& keys = curve.curve;
    keys.GetKeys().clear();
    keys.InvalidateCache();
    curve.path.assign(compressed.m_Path.data(), compressed.m_Path.size());
    const uint32_t n = compressed.m_Times.GetItemCount();
    const uint64_t slopeCount = compressed.m_Slopes.GetItemCount();
    // Every count is tested against the stored bytes before anything is sized by it.
    if (compressed.m_Values.GetItemCount() != n || (slopeCount != uint64_t(n) * 4 && slopeCount != uint64_t(n) * 8) ||
        !compressed.m_Values.HoldsItems(0, n, 32) || !compressed.m_Times.HoldsItems(0, n, compressed.m_Times.GetBitSize()) ||
        !compressed.m_Slopes.HoldsItems(0, slopeCount, compressed.m_Slopes.GetBitSize()))
        return false;
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    if (!times.resize_initialized(n) || !values.resize_initialized(n) || !slopes.resize_initialized(size_t(slopeCount)) ||
        !compressed.m_Times.UnpackInts(times.data()) || !compressed.m_Values.UnpackQuaternions(values.data()) ||
        (slopeCount > 0 && !compressed.m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float), 0, -1)) || !keys.GetKeys().resize_initialized(n))
    {
        keys.GetKeys().clear();
        return false;
    }
    // With no keys, 0 slopes match both layouts; the n > 0 test settles that case.
    const bool separateOut = slopeCount == uint64_t(n) * 8 && n > 0;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Summed in 64 bits, since many 32-bit differences can add up to more than 32 bits hold.
        // Stored 0, 50 and 75 give 0, 0.5 and 1.25.
        sum += times[i];
        auto& key = keys.GetKeys()[i];
        key.time = float(double(sum) * 0.01);
        key.value = values[i];
        const float* in = &slopes[size_t(i) * 4];
        // The out slopes form a block behind all in slopes. With three keys, key 1 has its in
        // slopes at 4 to 7 and its out slopes at (3 + 1) * 4 = 16 to 19.
        const float* out = separateOut ? &slopes[(size_t(n) + i) * 4] : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    keys.SetPreInfinity(compressed.m_PreInfinity);
    keys.SetPostInfinity(compressed.m_PostInfinity);
    // The keys were rewritten in place, so a segment cached from earlier ones must not be used.
    keys.InvalidateCache();
    return true;
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& output) const
{
    output.clear();
    output.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionKeyCurve& keys = m_RotationCurves[i].curve;
        // Only the first key is looked at, as it is the earliest in a sorted curve. The small
        // tolerance lets rounding noise around 0 pass, and the warning is given once per clip
        // rather than per curve.
        if (!warned && keys.GetKeyCount() > 0 && keys.GetKey(0).time < -0.00001f)
        {
            warned = true;
            LogString(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time keys "
                             "are not supported in compressed animation clips!",
                             GetName()),
                      0, __FILE__, __LINE__, 4, GetInstanceID(), 0);
        }
        CompressRotationCurve(m_RotationCurves[i], output[i]);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& input)
{
    m_RotationCurves.clear();
    m_RotationCurves.resize(input.size());
    size_t damaged = 0;
    // A damaged curve keeps its slot, so the others stay at their index, and the failures are
    // counted for a single message.
    for (size_t i = 0; i < input.size(); ++i)
        if (!DecompressRotationCurve(input[i], m_RotationCurves[i]))
            ++damaged;
    if (damaged > 0)
        ErrorStringObject(Format("AnimationClip '%s': %zu compressed rotation curves do not hold the keys they count; they are left without keys.",
                                 GetName(), damaged),
                          GetInstanceID());
}
