#pragma once
// Runs one animator controller inside a playable graph: it owns the
// controller's per-instance records (the step input, the memory with the
// parameters, layer weights and one memory per state machine, and the
// scratch the steps work in), builds below itself the layer mixer,
// state-machine mixers and clip playables the state machines drive, steps
// the state machines once per frame and holds this instance's copies of the
// controller's state machine behaviours.
#include <cstdint>

#include "Runtime/animation/AnimationEvent.h"
#include "Runtime/animation/playables/AnimationPlayable.h"
#include "Runtime/animation/playables/StateMachineGraph.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Runtime/core/object/PPtr.h"

class RuntimeAnimatorController;

// Answers of the parameter operations; callers may OR them together.
enum AnimatorParameterResult : uint32_t
{
    kParameterOk = 1,
    kParameterTypeMismatch = 2,
    kParameterDoesNotExist = 4,
    kParameterControllerNotValid = 8,
    kParameterIsControlledByCurve = 16,
};

// The messages state machine behaviours receive, as bits.
enum AnimatorStateMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// A selector crossed during a step, kept until the pass delivers it on the
// main thread: the step may run on a worker.
struct StateMachineMessage
{
    uint32_t pathHash = 0;
    int32_t layerIndex = 0;
    uint32_t messageID = 0;
};

class AnimatorControllerPlayable : public AnimationPlayable
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const;
    // Initialised, and the state was built from the controller's current
    // constant: a destroyed or rebuilt controller leaves nothing to read.
    bool IsValid() const;

    uint32_t GetFloat(uint32_t id, float& value) const;
    uint32_t SetFloat(uint32_t id, float value);
    uint32_t GetInteger(uint32_t id, int32_t& value) const;
    uint32_t SetInteger(uint32_t id, int32_t value);
    uint32_t GetBool(uint32_t id, uint8_t& value) const;
    uint32_t SetBool(uint32_t id, uint8_t value);
    uint32_t SetTrigger(uint32_t id) { return SetBool(id, 1); }
    uint32_t ResetTrigger(uint32_t id) { return SetBool(id, 0); }

    bool ValidateLayerIndex(int32_t layer) const;
    uint32_t GetLayerCount() const;
    bool IsInTransition(int32_t layer) const;
    // which: 0 current, 1 next (only while in transition), 2 exit.
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    bool GetStateInfoByIndex(int32_t layer, uint32_t stateIndex, AnimatorStateInfo& info) const;
    void AdvanceFirstEvaluation();
    void StepStateMachines(float deltaTime);
    const vantim::ControllerMemory* GetControllerMemory() const { return m_Memory; }
    // This step's behaviour messages of a state machine (bits of
    // AnimatorStateMessage): for its first state (the current one, or the
    // one it left) and its second (the next one, or the new current one).
    bool GetStateMachineMessages(uint32_t machine, uint32_t& first, uint32_t& second) const;
    // The selectors a state machine crossed since the last clear, in order.
    const dynamic_array<StateMachineMessage>* GetCrossedSelectors(uint32_t machine) const;
    void ClearStateMachineMessages();
    uint32_t GetStateMachineCount() const { return uint32_t(m_Machines.size()); }
    const vantim::ControllerConstant* GetConstant() const { return IsValid() ? m_Constant : nullptr; }
    // The controller lists state machine behaviours.
    bool HasStateMachineBehaviours() const;
    // Makes this instance's behaviours on first call: a copy of each, except
    // those gone, without a script class or shared between animators, whose
    // own ID is kept. True while there are any, and when not initialised.
    bool HasStateMachineBehaviours(Object* animator) override;
    // Destroys the copies; the behaviours kept as they are are left alone.
    void DestroyStateMachineBehaviours() override;
    // One per behaviour of the controller, in its order.
    const dynamic_array<InstanceID>& GetBehaviourInstances() const { return m_Behaviours; }

    // The owner's playback speed: scales every step; playing forwards again.
    // False while there is no controller state to take it.
    bool SetSpeed(float speed);
    float GetSpeed() const { return m_StepInput != nullptr ? m_StepInput->factor : 0.0f; }

    bool CanProcessInJob() const override { return m_MultiThreaded != 0; }
    void PrepareFrame(const FrameData& frame, Playable* parent) override;
    void SetPlayState(uint32_t state) override { m_PlayState = state; }
    const char* GetTypeName() const override { return "AnimatorControllerPlayable"; }
    ScriptingClassPtr GetScriptingClass() const override;
    // This playable first, then those below it.
    void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    Object* GetSourceObject() const override;
    void ReleaseScriptInstance() override;
    // A controller rebuilt since is picked up first, then the inputs release.
    void ReleaseBindingsTree() override;
    // Each layer's state machine gets that layer's last evaluated pose, which
    // a pose playable freezes when a transition is interrupted.
    void BindEvaluationConstant(const AnimationEvaluationConstant& constant, const EvaluationBuffers* argument) override;
    // The layers into the output; then target matching ends with its
    // transition, and parameters a clip curve drives take the curve's value.
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;

private:
    // Queues the selector messages of one state machine, up to a bound
    // taken from its selector count.
    class SelectorQueue : public vantim::StateMachineCallback
    {
    public:
        bool IsGraphValid() const override { return true; }
        bool WantsStateMachineMessages() const override { return wanted; }
        void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t code) override;

        dynamic_array<StateMachineMessage> messages{kMemAnimation};
        uint32_t capacity = 0;
        bool wanted = false;
    };
    // The machine-mixer table entry of a state machine with its messages.
    struct MachineRecords
    {
        SelectorQueue selectors;
        PlayableStateMachineGraph graph;
        dynamic_array<Playable*> mixers{kMemAnimation};
        uint32_t firstMessages = 0;
        uint32_t secondMessages = 0;
    };

    void Rebuild();
    // Rebuilds when the controller's constant is no longer the one the state
    // was made for (the asset was rebuilt); its values start from the defaults.
    void RefreshIfControllerChanged();
    void ReleaseState();
    void CopyCurveValuesToParameters(const AnimationEvaluationConstant& constant, const vantim::ValueArray& evaluated);
    void BuildGraph();
    void DestroyGraph();
    template<class T>
    T* NewSubPlayable();
    // kParameterOk with the value's index in its group (kind: float, int or bool type), else the refusal code.
    uint32_t LocateParameter(uint32_t id, uint32_t kind, bool forWrite, uint32_t& index) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    const vantim::ControllerConstant* m_Constant = nullptr;
    vantim::ControllerStepInput* m_StepInput = nullptr;
    // The controller's runtime state: initialised exactly while it exists.
    vantim::ControllerMemory* m_Memory = nullptr;
    vantim::ControllerScratch* m_Scratch = nullptr;
    dynamic_array<MachineRecords*> m_Machines{kMemAnimation};
    dynamic_array<InstanceID> m_Behaviours{kMemDynamicArray};
    // The entries of m_Behaviours this playable made.
    dynamic_array<InstanceID> m_BehaviourCopies{kMemDynamicArray};
    dynamic_array<AnimationClip*> m_Clips{kMemAnimation};
    dynamic_array<const vantim::ClipMuscleConstant*> m_ClipConstants{kMemAnimation};
    dynamic_array<Playable*> m_SubGraph{kMemAnimation};
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    uint8_t m_MultiThreaded = 1;
};
