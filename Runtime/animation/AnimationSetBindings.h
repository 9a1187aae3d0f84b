#pragma once
// The merge of the properties every clip of a controller animates into one
// sorted list with one typed value slot each, and per clip the tables that
// map each slot to the clip's curve. Transform properties that hold the same
// constant in every clip sort behind the varying ones with their constants.
#include <cstdint>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"

enum TransformBindingKind : int32_t
{
    kTransformPosition = 1,
    kTransformRotation = 2,
    kTransformScale = 3,
    kTransformEulerRotation = 4,
};

struct TransformBinding
{
    uint32_t path;
    int32_t kind;
};

// Curves of one clip by value slot; -1 where the clip does not animate the slot.
struct ControllerClipEntry
{
    AnimationClip* clip;
    uint32_t neededCurveCount;
    int16_t* positions;
    int16_t* quaternions;
    int16_t* eulers;
    // The Euler order of each rotation slot.
    uint8_t* rotationOrders;
    int16_t* scales;
    int16_t* floats;
    int16_t* pptrs;
    const dynamic_array<PPtr<Object>>* pptrCurveMapping;
};

struct ControllerClipSet
{
    int32_t layerCount;
    uint32_t clipCount;
    ControllerClipEntry* clips;
    uint32_t parameterCount;
    // Per controller parameter, the float binding that animates it, or -1.
    int32_t* parameterBindings;
    vantim::ValueArrayConstant* values;
    // Per layer, the values the layer may write.
    vantim::ValueArrayMask** layerMasks;
    int32_t gravityWeightIndex;
    int32_t secondIndex;
    uint32_t rootMotion;
};

struct AnimationSetBindings
{
    uint64_t genericBindingCount;
    GenericBinding* genericBindings;
    uint64_t pptrBindingCount;
    GenericBinding* pptrBindings;
    // The leading transform bindings whose value varies in some clip.
    uint32_t nonConstantTransformCount;
    uint64_t transformBindingCount;
    TransformBinding* transformBindings;
    // The constants of the other transform bindings, in their order.
    uint64_t constantValueCount;
    float* constantValues;
    ControllerClipSet* clipBindingSet;
};

// 3 for positions, scales and Euler rotations, 4 for rotations, else 1.
int TransformBindingComponentCount(int32_t kind);

ControllerClipSet* CreateControllerClipSet(uint32_t clipCount, int32_t layerCount, uint32_t parameterCount, vantim::memory::Allocator& allocator);
void DestroyControllerClipSet(ControllerClipSet* set, vantim::memory::Allocator& allocator);

// clips may hold nulls; parameters may be null. Null when out of memory.
AnimationSetBindings* BuildAnimationSetBindings(AnimationClip* const* clips, uint32_t clipCount, int32_t layerCount,
                                                const vantim::ValueArrayConstant* parameters, vantim::memory::Allocator& allocator);
// With the controller's layers and parameters, and one value mask per layer.
AnimationSetBindings* BuildControllerAnimationSetBindings(const vantim::ControllerConstant& constant, const dynamic_array<PPtr<AnimationClip>>& clips,
                                                          vantim::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* set, vantim::memory::Allocator& allocator);
