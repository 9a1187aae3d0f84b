#pragma once
// The playables that produce animation. AnimationPlayable adds to Playable
// how a graph is bound to the values it animates and evaluated into them;
// AnimationClipPlayable samples one clip at its own local time; the mixer
// blends its inputs by weight, the layer mixer stacks layers, the pose
// playable replays a captured pose.
#include <atomic>
#include <cstdint>

#include "Runtime/animation/AnimationEvent.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/director/Playable.h"
#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/RootMotion.h"
#include "Runtime/core/utility/DynamicArray.h"

class AnimationClip;
class AnimatorControllerPlayable;
class Object;
namespace Norva
{
class Component;
}

// Where the evaluated values of one avatar skeleton node are, -1 for none.
struct AvatarNodeValueIndices
{
    int32_t position;
    int32_t rotation;
    int32_t scale;
};

// What the owner of a graph hands every animation playable of it.
struct AnimationEvaluationConstant
{
    const vantim::ValueArrayConstant* valueConstant = nullptr;
    const vantim::ValueArray* defaultValues = nullptr;
    const ControllerClipEntry* clipEntries = nullptr;
    uint32_t clipCount = 0;
    int32_t gravityWeightIndex = -1;
    // 1: a clip's curve count is its entry's; 0: the clip's own.
    uint8_t curveCountFromEntry = 0;
    uint8_t hasGenericRootMotion = 0;
    uint8_t isHuman = 0;
    uint8_t requestFlag = 0;
    // The avatar in use (its human's hands decide the layers' hand bits); null when unbound.
    const vantim::AvatarConstant* avatar = nullptr;
    // 1: evaluation nodes keep no second human pose.
    uint8_t skipHumanOutput = 0;
    // Per node of the avatar's skeleton (nodeCount entries), for a generic root-motion node.
    const AvatarNodeValueIndices* nodeValueIndices = nullptr;
    uint32_t nodeCount = 0;
};

// Values, their written flags and the root motion of one evaluation node.
struct EvaluationBuffers
{
    vantim::ValueArray* values = nullptr;
    vantim::ValueArrayMask* written = nullptr;
    vantim::RootMotionRecord* rootMotion = nullptr;
    // Humanoid evaluations: the pose, and the pose goals and IK work on.
    vantim::HumanPose* humanPose = nullptr;
    vantim::HumanPose* secondHumanPose = nullptr;
};
EvaluationBuffers* CreateEvaluationBuffers(const vantim::ValueArrayConstant& constant, bool rootMotion, vantim::memory::Allocator& allocator);
// With human the record also holds a human pose (and a second one unless withoutSecondPose); human implies root motion.
EvaluationBuffers* CreateEvaluationBuffers(const vantim::ValueArrayConstant& constant, bool rootMotion, bool human, bool withoutSecondPose,
                                           vantim::memory::Allocator& allocator);
void DestroyEvaluationBuffers(EvaluationBuffers* buffers, vantim::memory::Allocator& allocator);
void CopyEvaluationBuffers(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion);
// The human poses too, under the body mask.
void CopyEvaluationBuffers(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion, bool human,
                           const vantim::HumanPoseMask& bodyMask);

struct AnimationEvaluationInput
{
    // The Animator's step input (target matching, which the controller
    // playable ends after its transition); null outside an Animator.
    vantim::AvatarStepInput* stepInput = nullptr;
    uint8_t additive = 0;
    const vantim::HumanPoseMask* bodyMask = nullptr;
    const vantim::ValueArray* baseValues = nullptr;
};

struct AnimationEvaluationOutput
{
    EvaluationBuffers buffers;
    uint8_t footIK = 0;
};

// One clip's event window of a frame: the events between previousTime and
// time fire for the Animator later, on the main thread.
struct AnimationClipEventRange
{
    AnimationClip* clip = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
    AnimatorStateInfo eventContext;
    InstanceID clipInstanceID = kInstanceIDNone;
    float weight = 0.0f;
    float speed = 0.0f;
};

// Fires the events of one window on the component. A clip destroyed since
// the window was collected fires nothing.
void FireClipEventRange(const AnimationClipEventRange& range, Norva::Component& component);

// Where a state machine keeps the exit time an event window stops at.
struct ClipExitTimeSource
{
    float normalizedExitTime = 0.0f;
    float offset = 0.0f;
    // 1: offset in seconds; 0: normalized.
    uint8_t offsetInSeconds = 0;
};

// Event-window flags of a clip playable.
enum ClipEvaluationFlag : uint32_t
{
    kClipFirstMovingFrame = 1,
    kClipClampAtExitTime = 2,
    kClipEvaluationNormal = 128,
};

// The classes the state machine looks for among a graph's playables.
enum AnimationPlayableClass : uint8_t
{
    kAnimationPlayableOther = 0,
    kAnimationPlayableClip = 1,
    kAnimationPlayablePose = 2,
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;
    AnimationPlayableClass GetAnimationClass() const { return m_Class; }

    bool SetInput(Playable* source, int32_t index) override;
    void ReleaseScriptInstance() override;
    ScriptingClassPtr GetScriptingClass() const override;
    bool IsKindOf(ScriptingClassPtr klass) const override;

    virtual void Bind(const AnimationEvaluationConstant& constant);
    virtual void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output);
    virtual const char* GetTypeName() const { return "AnimationPlayable"; }
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void BindEvaluationConstant(const AnimationEvaluationConstant& constant, const EvaluationBuffers* argument);
    virtual bool IsTopologyDirty() const;
    virtual Object* GetSourceObject() const { return nullptr; }
    virtual void SetEvaluationFlags(uint32_t) {}
    virtual void ReleaseBindingsTree();
    // Appended to for every clip playable below whose events may fire;
    // weight is this playable's share of the output.
    virtual void CollectClipEventRanges(dynamic_array<AnimationClipEventRange>& ranges, float weight);
    // The pass-on operations: the base hands each to every animation input.
    virtual void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void DestroyStateMachineBehaviours();
    // The user (an Animator) is linked with every controller below.
    virtual void RegisterUsers(Object& user);
    virtual bool AnyInputQuery(const void* argument) const;
    virtual bool HasStateMachineBehaviours(Object* animator);
    // Inputs first, then this playable; every playable of the tree was made
    // with NORVA_NEW under the label given.
    virtual void DestroyTree(MemoryLabel label);
    virtual void Destroy(MemoryLabel label);

    // The animation playable at input i: generic mixers made by scripts are
    // passed through by their input 0. Null when nothing resolves.
    AnimationPlayable* GetAnimationInput(int32_t index) const;

    bool IsBound() const { return m_Bound.load() != 0; }
    bool GetInputsChanged() const { return m_InputsChanged != 0; }
    uint8_t needsBind = 0;
    uint8_t needsRebind = 0;

protected:
    explicit AnimationPlayable(AnimationPlayableClass playableClass);

    vantim::memory::VantimAllocator m_Allocator{kMemAnimation};
    uint8_t m_InputsChanged = 0;
    std::atomic<uint8_t> m_Bound{0};

private:
    AnimationPlayableClass m_Class = kAnimationPlayableOther;
};

// Bind on the playable, then on the animation input at each port.
void SetEvaluationConstantOnTree(AnimationPlayable* playable, const AnimationEvaluationConstant& constant);
// Inputs first, then the playable itself.
void ReleaseBindingsOnTree(AnimationPlayable* playable);

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip.load(std::memory_order_acquire); }

    void PrepareFrame(const FrameData& frame, Playable* parent) override;
    void SetDuration(double duration) override;
    void SetTime(double time) override;
    double GetTime() const override { return double(m_Time); }
    ScriptingClassPtr GetScriptingClass() const override;
    void ReleaseScriptInstance() override;
    void Bind(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void ReleaseBindingsTree() override { ReleaseScriptInstance(); }
    void CollectClipEventRanges(dynamic_array<AnimationClipEventRange>& ranges, float weight) override;
    Object* GetSourceObject() const override;
    void SetEvaluationFlags(uint32_t flags) override { m_EvaluationFlags = flags; }
    // A state machine keeps its clip playables paused and sets their times
    // itself: its event codes, not the frame walk, say when a window starts.
    void MarkTimeSetByStateMachine()
    {
        if (m_StartState == 0)
            m_StartState = 2;
    }

    float GetPreviousTime() const { return m_PreviousTime; }
    uint32_t GetStartState() const { return m_StartState; }
    // Where the streamed samples of the current or of the previous time
    // stand; null while not bound.
    const vantim::StreamedClipCursor* GetCursor(bool previous) const { return previous ? m_PreviousCursor : m_Cursor; }
    uint32_t GetEvaluationFlags() const { return m_EvaluationFlags; }

    float speed = 1.0f;
    float cycleOffset = 0.0f;
    uint8_t mirror = 0;
    uint8_t leaveUnwritten = 1;
    float timeMultiplier = 1.0f;
    uint8_t footIK = 1;
    uint8_t requestFlag = 0;
    // Set by the state machine that owns the playable; copied into every
    // event window (its speed multiplier scales the window's speed).
    AnimatorStateInfo eventContext;
    const ClipExitTimeSource* exitTimeSource = nullptr;

private:
    void DestroyCursors();
    // The target the step input asks to match, relative to this frame's motion.
    void ComputeMatchTarget(const vantim::ClipMuscleConstant& muscle, const vantim::ClipSampleRequest& request, const vantim::AvatarStepInput& stepInput,
                            const AnimationEvaluationConstant& constant, vantim::RootMotionRecord& record);
    void ComputeHumanOutput(const vantim::ClipMuscleConstant& muscle, const vantim::ClipSampleRequest& request, const vantim::ClipSampleBuffer& samples,
                            bool additive, EvaluationBuffers& buffers);

    const vantim::ClipMuscleConstant* m_ClipConstant = nullptr;
    vantim::ClipBindings m_ClipBindings;
    uint32_t m_IntegerStride = 0;
    // Where the streamed samples of the current and of the previous time
    // stand; each moves forward from its own last time.
    vantim::StreamedClipCursor* m_Cursor = nullptr;
    vantim::StreamedClipCursor* m_PreviousCursor = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    uint32_t m_StartState = 0;
    uint32_t m_EvaluationFlags = 128;
    int32_t m_LastFrameId = -1;
    bool m_Advanced = false;
    std::atomic<AnimationClip*> m_Clip{nullptr};
};

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationMixerPlayable() override;
    const char* GetTypeName() const override { return "AnimationMixerPlayable"; }
    ScriptingClassPtr GetScriptingClass() const override;
    void Bind(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;

private:
    // The buffers each input evaluates into and the blend's weight sums,
    // made once for the layout and kind of evaluation they serve and kept
    // until either changes; false when out of memory.
    bool PrepareBlendScratch(const AnimationEvaluationConstant& constant, bool root, bool human);
    void FreeBlendScratch();

    EvaluationBuffers* m_Scratch = nullptr;
    vantim::ValueArrayWeight* m_Sums = nullptr;
    const vantim::ValueArrayConstant* m_ScratchLayout = nullptr;
    const vantim::ValueConstant* m_ScratchEntries = nullptr;
    uint32_t m_ScratchEntryCount = 0;
    uint8_t m_ScratchShape = 0;
};

struct LayerMixerSettings
{
    uint8_t rootMotion = 0;
    uint8_t additive = 0;
    const vantim::ValueArrayMask* valueMask = nullptr;
    const vantim::HumanPoseMask* bodyMask = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationLayerMixerPlayable() override;
    bool SetInput(Playable* source, int32_t index) override;
    ScriptingClassPtr GetScriptingClass() const override;
    void ReleaseScriptInstance() override;
    void ReleaseBindingsTree() override { ReleaseScriptInstance(); }
    void Bind(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void CollectClipEventRanges(dynamic_array<AnimationClipEventRange>& ranges, float weight) override;
    LayerMixerSettings* GetLayerSettings(int32_t index);
    // What layer index gave at the last evaluation; null before the first bind.
    const EvaluationBuffers* GetLayerBuffers(int32_t index) const;
    void ClearInputsChanged() { m_InputsChanged = 0; }

private:
    void FreeLayerBuffers();
    dynamic_array<EvaluationBuffers*> m_LayerBuffers{kMemDynamicArray};
    dynamic_array<LayerMixerSettings> m_LayerSettings{kMemDynamicArray};
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(kAnimationPlayablePose) {}
    ~AnimationPosePlayable() override;
    void ReleaseScriptInstance() override;
    void Bind(const AnimationEvaluationConstant& constant) override;
    void BindEvaluationConstant(const AnimationEvaluationConstant& constant, const EvaluationBuffers* source) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;

    uint8_t capturePending = 0;

private:
    EvaluationBuffers* m_Pose = nullptr;
};

// The playable as a clip or a pose playable, null when it is not one: the
// state machine asks this of its ports every step, without a cast through
// the type information.
inline AnimationPlayableClass AnimationClassOf(const Playable* playable)
{
    return playable != nullptr && playable->GetKind() == kPlayableKindAnimation ? static_cast<const AnimationPlayable*>(playable)->GetAnimationClass()
                                                                                 : kAnimationPlayableOther;
}
inline AnimationClipPlayable* AsClipPlayable(Playable* playable)
{
    return AnimationClassOf(playable) == kAnimationPlayableClip ? static_cast<AnimationClipPlayable*>(playable) : nullptr;
}
inline AnimationPosePlayable* AsPosePlayable(Playable* playable)
{
    return AnimationClassOf(playable) == kAnimationPlayablePose ? static_cast<AnimationPosePlayable*>(playable) : nullptr;
}
