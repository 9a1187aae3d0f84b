#pragma once
// The passes that turn a humanoid's final muscle pose into its skeleton
// pose: retargeting (root and goals into avatar space, muscles to rotations,
// hips placed under the body), the translation offsets, inverse kinematics
// towards the goals written after retargeting, and the spreading of limb
// twist along the limbs. None keeps state or allocates.
#include <cstdint>

#include "Runtime/animation/vantim/HumanPose.h"

namespace vantim
{
// goalPose may be null: the input pose then supplies goals and muscles.
void RetargetHumanPoseToSkeleton(const HumanConstant& human, const HumanPose& pose, const HumanPose* goalPose, const xform& avatarX,
                                 HumanPose& work, SkeletonPose& local, SkeletonPose& global);
void ApplyTranslationDoFs(const HumanConstant& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global);

void SolveHumanIK(const HumanConstant& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch);
void StretchLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& target, float stretch, SkeletonPose& local,
                 SkeletonPose& global);
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& goal, SkeletonPose& local,
                      SkeletonPose& global, float w);
void ApplyLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& hint, SkeletonPose& local,
                   SkeletonPose& global, float w, float threshold);
void SetEndRotation(const HumanConstant& human, const float4& desired, int32_t goal, SkeletonPose& local, SkeletonPose& global,
                    SkeletonPose& scratch);
void MatchMiddleTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone, int32_t endBone);

void DistributeLimbTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch);
void TwistBonePair(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int32_t topBone, int32_t childBone, const float& share);

// The per-evaluation humanoid steps of the evaluation core, in the order the
// Animator's avatar steps run them: retarget then clear the IK weights of the
// work pose; after the IK data is written, the IK step (only when a weight is
// positive); the twist.
void ClearHumanIKWeights(HumanPose& pose);
bool HasHumanIKWeights(const HumanPose& pose);
struct HumanoidEvaluationSteps
{
    static void Retarget(const HumanConstant& human, const HumanPose& pose, const HumanPose* goalPose, const xform& avatarX, HumanPose& work,
                         SkeletonPose& local, SkeletonPose& global);
    // Writes avatarX into node 0, computes the global pose, solves, copies the
    // feet goals out and clears the IK weights; false when no weight was set.
    static bool SolveIK(const HumanConstant& human, const xform& avatarX, HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                        SkeletonPose& scratch, xform& leftFootX, xform& rightFootX);
    static void Twist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch);
};
} // namespace vantim
