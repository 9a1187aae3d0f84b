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

struct ControllerLayerStep
{
    uint64_t words[3];
};
struct ControllerStepInput
{
    float factor;
    uint32_t reserved[2];
    // One per layer of the constant.
    ControllerLayerStep* layers;
    uint32_t layerCount;
};
ControllerStepInput* CreateControllerStepInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerStepInput(ControllerStepInput* input, memory::Allocator& allocator);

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
