#pragma once
// The humanoid side of a clip evaluation (the human pose of a clip at its
// current time) and the avatar steps an Animator runs once per update after
// evaluating: move the avatar by the root motion while keeping the pivot
// between the feet planted, retarget the human pose onto the human skeleton,
// keep slow feet in place, solve the goals and write the human skeleton into
// the avatar's skeleton pose. Each step reads and writes only the records
// handed to it and does nothing for an avatar without a human skeleton,
// except IntegrateRootMotion, which serves every avatar.
#include <cstdint>

#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/vantim/ClipSampling.h"

namespace vantim
{
// Root, goals, muscles, finger muscles and translation offsets from the
// clip's curve values (the sampled clip or its reference pose values); an
// unanimated slot reads 0, a rotation's w 1. Goal weights are left alone.
void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t valueCount, HumanPose& pose);
// The same from the start values of the clip's deltas.
void HumanPoseFromDeltaStart(const ClipMuscleConstant& clip, HumanPose& pose);
// The clip's delta pose scaled by u.
void LoopBlendHumanPose(HumanPose& pose, const ClipMuscleConstant& clip, float u);
// After ComputeClipRootMotion filled the record: the pose of the current
// samples, loop-blended, mirrored on request, its root the record's body
// root and its goals carried by that root.
void ComputeClipHumanPose(const ClipMuscleConstant& clip, const ClipSampleRequest& request, const ClipSampleBuffer& currentSamples,
                          const RootMotionRecord& record, HumanPose& pose);

float3 RootMotionDeltaPosition(const RootMotionRecord& record);
float4 RootMotionDeltaRotation(const RootMotionRecord& record);
xform RootMotionDeltaXform(const RootMotionRecord& record);
void SetVelocitiesFromDelta(RootMotionRecord& record, const xform& delta);

void IntegrateHumanRootMotion(const AvatarConstant& constant, const AvatarStepInput& input, AvatarFrameState& frameState, HumanRetargetScratch& scratch,
                              AvatarEvaluationBuffers& buffers);
void IntegrateRootMotion(const AvatarConstant& constant, const AvatarStepInput& input, const AvatarEvaluationBuffers& buffers,
                         AvatarFrameState& frameState);
// foot: 0 left, 1 right.
void StabilizeFoot(int32_t foot, const AvatarConstant& constant, const AvatarStepInput& input, AvatarFrameState& frameState,
                   const HumanRetargetScratch& scratch, AvatarEvaluationBuffers& buffers);
void SolveHumanPoseToRig(const AvatarConstant& constant, const AvatarStepInput& input, AvatarEvaluationBuffers& buffers, AvatarFrameState& frameState,
                         HumanRetargetScratch& scratch, bool noIKPass);
void ApplyHumanGoals(const AvatarConstant& constant, const AvatarStepInput& input, AvatarEvaluationBuffers& buffers, AvatarFrameState& frameState,
                     HumanRetargetScratch& scratch, bool computeHints);
void WriteHumanRigToAvatarPose(const AvatarConstant& constant, const AvatarStepInput& input, AvatarEvaluationBuffers& buffers,
                               const AvatarFrameState& frameState, HumanRetargetScratch& scratch);
} // namespace vantim
