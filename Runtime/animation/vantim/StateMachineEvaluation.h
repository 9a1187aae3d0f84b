#pragma once
// One evaluation of a controller's state machine: which transition starts,
// how the current and next state's normalized times advance, which clips,
// weights and times the state mixers' clip playables get, and when a
// transition completes. The playables themselves belong to the controller
// playable; the evaluation reaches them through StateMachineGraph.
//
// Per motion set the graph holds a motion-set mixer with three ports
// (0 current state, 1 next state, 2 a spare pose playable for interrupted
// transitions); each state mixer has one clip input per blend-tree leaf and
// a last input with a pose playable that keeps the last pose.
#include <cstdint>

#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"

namespace vantim
{
// Event codes of the state mixers' clip playables.
enum StateEventCode : uint32_t
{
    kStateEntered = 25,
    kStateLeft = 26,
    kStateUpdated = 28,
    kStateNoEvent = 128,
};

// Messages the graph callback receives when a selector is crossed.
enum StateMachineMessageCode : uint32_t
{
    kEntrySelectorCrossed = 32,
    kExitSelectorCrossed = 64,
};

// Destinations from this value on name selector state (value - base).
constexpr uint32_t kSelectorStateBase = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

enum StatePort : uint32_t
{
    kCurrentStatePort = 0,
    kNextStatePort = 1,
    kSparePosePort = 2,
};

// What a clip playable of a state takes from the state and its leaf.
struct StateClipSettings
{
    float speed = 1.0f;
    uint8_t mirror = 0;
    float cycleOffset = 0.0f;
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    uint32_t tagID = 0;
    bool loop = false;
};

// The times a clip playable of a state takes in each evaluation.
struct StateClipTime
{
    bool ikOnFeet = true;
    float time = 0.0f;
    float previousTime = 0.0f;
    const StateMachineMemory* memory = nullptr;
    uint32_t firstEval = 0;
    bool writeDefaultValues = true;
    float normalizedTime = 0.0f;
    float stateDuration = 0.0f;
    float stateSpeed = 1.0f;
    float speedParameter = 1.0f;
};

// The motion-set and state mixers of one state machine. Ports are the
// motion-set mixer's; a state mixer is the one at a port, its inputs counted
// with the last (pose) input. Motion sets and inputs past the counts are ignored.
class StateMachineGraph
{
public:
    virtual ~StateMachineGraph() = default;
    virtual void SetPortWeight(uint32_t motionSet, uint32_t port, float weight) = 0;
    virtual void SwapPorts(uint32_t motionSet, uint32_t a, uint32_t b) = 0;
    // The playable at the port keeps the pose it last produced.
    virtual void CapturePortPose(uint32_t motionSet, uint32_t port) = 0;

    virtual uint32_t GetStateInputCount(uint32_t motionSet, uint32_t port) const = 0;
    virtual float GetStateInputWeight(uint32_t motionSet, uint32_t port, uint32_t input) const = 0;
    virtual void SetStateInputWeight(uint32_t motionSet, uint32_t port, uint32_t input, float weight) = 0;
    // clipIndex in the controller's clip list (the graph applies overrides), kNoClip for none.
    virtual void SetStateClip(uint32_t motionSet, uint32_t port, uint32_t input, uint32_t clipIndex) = 0;
    // Length in seconds of a live clip at the input; false when there is none.
    virtual bool GetStateClipLength(uint32_t motionSet, uint32_t port, uint32_t input, float& length) const = 0;
    virtual uint32_t GetStateClipEventCode(uint32_t motionSet, uint32_t port, uint32_t input) const = 0;
    virtual void SetStateClipEventCode(uint32_t motionSet, uint32_t port, uint32_t input, uint32_t code) = 0;
    virtual void SetStateClipSettings(uint32_t motionSet, uint32_t port, uint32_t input, const StateClipSettings& settings) = 0;
    virtual void SetStateClipTime(uint32_t motionSet, uint32_t port, uint32_t input, const StateClipTime& time) = 0;
    // The state mixer's last input keeps the current pose.
    virtual void CaptureStatePose(uint32_t motionSet, uint32_t port) = 0;
};

// Answers whether the graph still stands and takes selector messages.
class StateMachineCallback
{
public:
    virtual ~StateMachineCallback() = default;
    virtual bool IsGraphValid() const = 0;
    virtual bool WantsStateMachineMessages() const = 0;
    virtual void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t code) = 0;
};

struct StateMachineInput
{
    float deltaTime = 0.0f;
    // The muscle constants of the controller's clip list, for blend-tree durations.
    const ClipMuscleConstant* const* clips = nullptr;
    uint32_t clipCount = 0;
    float controllerSpeed = 1.0f;
    const ValueArray* values = nullptr;
    // One per motion set; null reads 1.
    const float* motionSetTimingWeights = nullptr;
    StateRequest* request = nullptr;
    uint32_t firstEval = 0;
    StateMachineCallback* callback = nullptr;
    int32_t layerIndex = 0;
};

struct StateMachineOutput
{
    uint8_t ikOnFeet = 0;
    uint32_t currentStateCode = kStateNoEvent;
    uint32_t nextStateCode = kStateNoEvent;
    StateMachineGraph* graph = nullptr;
    uint8_t keepPose = 0;
    uint8_t interruptedNow = 0;
    uint8_t clipsRebound = 0;
};

struct MotionSetWorkspace
{
    BlendLeafList** leaves = nullptr;
    BlendWeightScratch** scratch = nullptr;
    uint32_t count = 0;
};

struct StateMachineWorkspace
{
    MotionSetWorkspace* motionSets = nullptr;
    const ValueArrayConstant* valueConstant = nullptr;
    // One flag per bool or trigger value: set when an If condition consumed
    // the trigger. The controller's bytes, shared by its state machines.
    uint8_t* triggerResets = nullptr;
    uint32_t triggerResetCount = 0;
    uint32_t leafCapacity = 0;
};

// The window a transition's exit time is tested against, in normalized time.
struct TransitionWindow
{
    float current = 0.0f;
    float previous = 0.0f;
};

struct TransitionResult
{
    uint8_t fires = 0;
    float overshoot = 0.0f;
};

struct ConditionContext
{
    const ValueArrayConstant* constant = nullptr;
    const ValueArray* values = nullptr;
};

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* constant, const ValueArray* values);
void EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window, TransitionResult& result, const ConditionContext& context);
void MarkConsumedTriggers(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions, uint32_t count, const ValueArrayConstant* constant,
                          StateMachineWorkspace& workspace);
// Follows selector states to a state index; 0 when none passes, the
// destination is -1, the graph became invalid or the selectors hand on to
// each other more often than there are selectors.
uint32_t ResolveSelectorDestination(const StateMachineConstant& machine, const ConditionContext& context, uint32_t destination,
                                    const StateMachineInput& input, StateMachineMemory& memory, StateMachineWorkspace& workspace);
int32_t FindStateIndex(const StateMachineConstant& machine, uint32_t id);
// Null when none runs or the memory's indices name nothing.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory);
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);
bool StateMachineGraphInvalid(const StateMachineInput& input);
uint32_t CountWeightedStateInputs(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, uint32_t port);
void NotifyStateEvent(uint32_t code, const StateMachineMemory& memory, StateMachineOutput& output, uint32_t port);
void FinishTransitionGraph(StateMachineOutput& output, StateMachineMemory& memory);

void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace);

// The blend records of every motion set, sized by the machine's largest
// blend tree. The parameter layout and the consumption bytes are the
// controller's (see ControllerScratch). Null when out of memory.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
MotionSetWorkspace* CreateMotionSetWorkspace(uint32_t motionSetCount, uint32_t leafCapacity, uint32_t nodeCapacity, memory::Allocator& allocator);
void DestroyMotionSetWorkspace(MotionSetWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
} // namespace vantim
