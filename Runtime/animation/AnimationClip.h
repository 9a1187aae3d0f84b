#pragma once
// AnimationClip: the animation asset. It holds keyframe curves for legacy
// playback and the muscle clip constant the Vantim core samples (with the
// bindings of its curves), its events, sample rate, wrap mode and bounds;
// answers the Motion queries, caches its time range and fires its events
// into the scripts of the animated object.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/animation/AnimationEvent.h"
#include "Runtime/animation/Motion.h"
#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/animation/vantim/ClipMuscleConstant.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class CompressedAnimationCurve;
class ManagedScript;
namespace Norva
{
class Component;
}

// Called with (clip or null, the clip's legacy state list) when a clip loads or goes away.
struct LegacyStateLink
{
    LegacyStateLink* previous;
    LegacyStateLink* next;
};
typedef void (*AnimationClipChangedCallback)(class AnimationClip* clip, LegacyStateLink* list);

// How a crossed event reaches scripts: FireAnimationEvent unless a test puts
// its own in. Answers the previous one.
typedef bool (*AnimationEventFirer)(AnimationEvent& event, Norva::Component& component, AnimationState* state,
                                    const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);
AnimationEventFirer SetAnimationEventFirer(AnimationEventFirer firer);
AnimationEventFirer GetAnimationEventFirer();

class AnimationClip : public Motion
{
    NORVA_DECLARE_OBJECT(AnimationClip, Motion)
    NORVA_DECLARE_TRANSFER(AnimationClip)

public:
    typedef AnimationCurveTpl<Quaternionf> QuaternionKeyCurve;
    typedef AnimationCurveTpl<Vector3f> Vector3KeyCurve;

    // A rotation, Euler rotation, position or scale of the transform at path.
    template<class T>
    struct TransformCurve
    {
        EngineString path;
        AnimationCurveTpl<T> curve;
        // The legacy binder's hash of the curve's address; 0 until computed, never stored.
        mutable uint32_t curveIDHash = 0;

        static const char* GetTypeString();
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(path, "path");
        }
    };
    typedef TransformCurve<Quaternionf> QuaternionCurve;
    typedef TransformCurve<Vector3f> Vector3Curve;
    struct FloatCurve
    {
        EngineString path;
        EngineString attribute;
        int32_t classID = 0;
        PPtr<ManagedScript> script;
        AnimationCurve curve;
        mutable uint32_t curveIDHash = 0;

        static const char* GetTypeString() { return "FloatCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct PPtrKeyframe
    {
        float time = 0.0f;
        PPtr<Object> value;

        static const char* GetTypeString() { return "PPtrKeyframe"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(time, "time");
            transfer.Transfer(value, "value");
        }
    };
    struct PPtrCurve
    {
        EngineString path;
        EngineString attribute;
        int32_t classID = 0;
        PPtr<ManagedScript> script;
        dynamic_array<PPtrKeyframe> curve{kMemAnimation};

        static const char* GetTypeString() { return "PPtrCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    // What animation curves sampled from a muscle constant drive: a path hash,
    // an attribute hash (or, for customType 8, an Animator attribute slot).
    // Held here, in the clip's scope: the binding interface of the player's
    // property bindings keeps a reduced record of the same name of its own.
    struct GenericBinding
    {
        uint32_t path = 0;
        uint32_t attribute = 0;
        PPtr<Object> script;
        uint16_t classID = 0;
        uint8_t customType = 0;
        uint8_t isPPtrCurve = 0;

        static const char* GetTypeString() { return "GenericBinding"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(path, "path");
            transfer.Transfer(attribute, "attribute");
            transfer.Transfer(script, "script");
            transfer.Transfer(classID, "classID");
            transfer.Transfer(customType, "customType");
            transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        }
    };

    struct AnimationClipBindingConstant
    {
        // In the constant's curve order: streamed, dense, constant.
        dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
        // The objects object-reference curves switch between.
        dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

        static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(genericBindings, "genericBindings");
            transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
        }
    };

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void SetName(const char* name) override;

    float GetDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetTurnAdjustedSpeed() const override;
    bool HasHumanoidCurves() const override;
    bool GetLoopTime() const override;
    bool IsLegacy() const override { return m_Legacy; }

    // (start, stop), cached until the clip loads again.
    std::pair<float, float> GetRange();
    // The range of the constant (not for a legacy clip) and the curves: the
    // span the events must lie in; false when neither has any time.
    bool GetSpanWithoutEvents(float& start, float& stop) const;
    float GetLength() { return GetRange().second; }
    // Null without a constant or with a muscle clip size of 0.
    const vantim::ClipMuscleConstant* GetMuscleClipConstant() const;
    // The constant itself, for the builder and tests; null until a read or write makes one.
    vantim::ClipMuscleConstant* GetMuscleClipConstantForEditing() { return m_MuscleClip; }
    // A default constant in the clip's allocator when it has none.
    vantim::ClipMuscleConstant* CreateMuscleClipConstant();
    vantim::memory::ChainedAllocator& GetBlobAllocator() { return m_BlobAllocator; }
    // A constant built in the clip's own allocator becomes the clip's.
    void SetMuscleClipConstant(vantim::ClipMuscleConstant* constant) { m_MuscleClip = constant; }
    void ReleaseMuscleClip();

    // Fires the events crossed between two clip times for an Animator.
    void FireEventsBetween(Norva::Component& component, const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo,
                           bool negativeSpeed, float previousTime, float currentTime);

    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& output) const;
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& input);

    static void SetClipChangedCallback(AnimationClipChangedCallback callback);
    static void InitializeClass();
    static void CleanupClass();

    // The stored fields; the legacy components and the builder read and fill them.
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_EulerCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    bool m_Legacy = false;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AABB m_Bounds;

    LegacyStateLink& GetLegacyStateList() { return m_LegacyStates; }

private:
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    void RenameRootMotionCurves();
    // The one check of what was read, as the player will compute with it:
    // the sample rate repaired; every curve dropped that the clip rule
    // (vantim/ClipValueRules.h) refuses, the legacy curves and the muscle
    // constant alike; every event dropped whose time is not finite, lies
    // outside the clip's curves and constant or comes before the event ahead
    // of it. One line for the clip names what was found.
    void CheckAfterRead();
    size_t DropUnsoundEvents(std::string& first);

    vantim::memory::ChainedAllocator m_BlobAllocator;
    LegacyStateLink m_LegacyStates;
    vantim::ClipMuscleConstant* m_MuscleClip = nullptr;
    std::pair<float, float> m_CachedRange;
    // The event walk said once that it walks only some passes.
    bool m_EventPassesCapped = false;
};

// What keeps a keyframe curve from being sampled by the clip rule
// (vantim/ClipValueRules.h, keys usable as well: finite times and values,
// slopes finite or a step); null when nothing does. The player's after-read
// check and the content builder ask it alike.
template<class T>
const char* FindClipCurveFault(const AnimationCurveTpl<T>& curve);

// The curves a list of bindings drives: a Transform's position, scale or
// Euler rotation three, its rotation four, anything else one.
uint64_t CountBoundCurves(const dynamic_array<AnimationClip::GenericBinding>& bindings);

using AnimationClipBindingConstant = AnimationClip::AnimationClipBindingConstant;

template<>
inline const char* AnimationClip::TransformCurve<Quaternionf>::GetTypeString()
{
    return "QuaternionCurve";
}
template<>
inline const char* AnimationClip::TransformCurve<Vector3f>::GetTypeString()
{
    return "Vector3Curve";
}

// Calls one event on the scripts of the component's game object; false when
// the object is inactive (nothing is called) or no delivery is installed.
bool FireAnimationEvent(AnimationEvent& event, Norva::Component& component, AnimationState* state, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo);

// Compression of one rotation curve into its stored form and back. The
// decoder checks the stored counts and bit sizes first: false (and a curve
// without keys) when they do not describe the keys.
void CompressRotationCurve(const AnimationClip::QuaternionCurve& curve, CompressedAnimationCurve& compressed);
bool DecompressRotationCurve(const CompressedAnimationCurve& compressed, AnimationClip::QuaternionCurve& curve);
