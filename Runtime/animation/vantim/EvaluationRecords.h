#pragma once
// Per-instance records the evaluation builds from the constants, each with
// its create and destroy pair (constructors take the allocator last; a
// destroy takes the record and the same allocator and ignores null).
#include <cstdint>

#include "Runtime/animation/vantim/ClipMuscleConstant.h"
#include "Runtime/animation/vantim/ControllerConstant.h"

namespace vantim
{
// One float per curve of a clip: streamed, dense, then constant curves.
struct ClipSampleBuffer
{
    float* values;
    uint32_t count;
};
ClipSampleBuffer* CreateClipSampleBuffer(const ClipMuscleConstant& clip, memory::Allocator& allocator);
void DestroyClipSampleBuffer(ClipSampleBuffer* buffer, memory::Allocator& allocator);

// The keys of a streamed clip last read, one slot per streamed curve.
struct StreamedKeySlot
{
    float time;
    float a, b, c, d;
};
struct StreamedClipCursor
{
    StreamedKeySlot* slots;
    uint32_t curveCount;
    float lastTime;
    uint32_t nextFrameOffset;
    uint32_t constantCurveCount;
};
// The constant curves are those of totalCurveCount the streamed and dense parts do not hold.
StreamedClipCursor* CreateStreamedClipCursor(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
void DestroyStreamedClipCursor(StreamedClipCursor* cursor, memory::Allocator& allocator);

// A state asked for by a layer: a Play or CrossFade request, or with
// identifier 0 the hand-over of a transition's overshoot to its next state.
// Three 64-bit words, zeroed when the step input is made.
struct StateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_NormalizedTransitionTime = 0.0f;
    float m_TimeSeconds = 0.0f;
    bool m_FixedDuration = false;
};
static_assert(sizeof(StateRequest) == 24, "a layer's step record is three 64-bit words");

struct ControllerStepInput
{
    // The owner's playback speed.
    float factor;
    uint32_t reserved[2];
    // One per layer of the constant.
    StateRequest* layers;
    uint32_t layerCount;
};
ControllerStepInput* CreateControllerStepInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerStepInput(ControllerStepInput* input, memory::Allocator& allocator);

struct StateMachineWorkspace;
struct StateMachineOutput;

// What one controller instance's step works in, made once with its state
// so that a step allocates nothing. (The state kept across frames and
// copied as a blob is ControllerMemory.)
struct ControllerScratch
{
    // One per state machine: its blend records, sized by its largest blend tree.
    StateMachineWorkspace** workspaces;
    // One per state machine: the result of its last step.
    StateMachineOutput** outputs;
    // One per bool or trigger parameter: set when a transition taken in this
    // step consumed the trigger. Null when the controller has none.
    uint8_t* consumption;
    uint32_t consumptionCount;
    uint32_t stateMachineCount;
    // One per motion set, as many as the largest state machine has: the
    // timing weight of each motion set in the step.
    float* motionSetWeights;
    uint32_t motionSetCount;
};
// Null when out of memory, and when the constant names a state machine that is not there.
ControllerScratch* CreateControllerScratch(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerScratch(ControllerScratch* scratch, memory::Allocator& allocator);
// The largest node count of any blend tree of the state machine's states and motion sets; 0 without blend trees.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& machine);

// Where blend trees read their parameters.
struct BlendParameterSource
{
    const ValueArrayConstant* constant;
    const ValueArray* values;
};
BlendParameterSource* CreateBlendParameterSource(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyBlendParameterSource(BlendParameterSource* source, memory::Allocator& allocator);

struct BlendLeaf
{
    float weight;
    // kNoClip for an empty slot.
    uint32_t clipIndex;
    float reciprocalDuration;
    uint32_t mirror;
    float cycleOffset;
    // The leaf's place among all leaves of the tree, weighted or not.
    int32_t ordinal;
};
struct BlendLeafList
{
    BlendLeaf* leaves;
    uint32_t capacity;
    float duration;
};
BlendLeafList* CreateBlendLeafList(uint32_t n, memory::Allocator& allocator);
void DestroyBlendLeafList(BlendLeafList* list, memory::Allocator& allocator);

struct BlendWeightScratch
{
    float* nodeWeights;
    float* childWeights;
    int32_t* closestChildren;
    Vector2f* workPoints;
    uint32_t count;
};
BlendWeightScratch* CreateBlendWeightScratch(uint32_t n, memory::Allocator& allocator);
void DestroyBlendWeightScratch(BlendWeightScratch* scratch, memory::Allocator& allocator);

// For trees and controller shells built at run time in the allocator: every
// array and record they own, children before their holders.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);
// The layer and state-machine arrays and the constant; their records belong to their owner.
void DestroyControllerConstantShell(ControllerConstant* constant, memory::Allocator& allocator);
} // namespace vantim
