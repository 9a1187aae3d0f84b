#pragma once
// Blend trees: the current parameter values turn a tree of weighted nodes
// into a flat list of clip leaves with weights and an effective duration.
#include <cstdint>

#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"

namespace vantim
{
// clips[i] is the muscle constant of clip i of the controller's list, or null.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendParameterSource& parameters, BlendLeafList& leaves, BlendWeightScratch& scratch,
                       const ClipMuscleConstant* const* clips, uint32_t clipCount);

// Child weights of one 1D or 2D node.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendWeightScratch& scratch, float* childWeights, float x, float y);
void Weights1D(const Blend1dDataConstant& data, float* weights, uint32_t count, float x);
float ThresholdWeight1D(const float* thresholds, uint32_t count, uint32_t index, float x);
void WeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, uint32_t count, float x, float y);
void WeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, Vector2f* points, uint32_t count, float x, float y);
void WeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, Vector2f* points, uint32_t count, float x, float y);
} // namespace vantim
