#include "Runtime/animation/vantim/HumanSolvers.h"

#include <cmath>

#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
void RetargetHumanPoseToSkeleton(const HumanConstant&, const HumanPose&, const HumanPose*, const xform&, HumanPose&, SkeletonPose&, SkeletonPose&) {}
void ApplyTranslationDoFs(const HumanConstant&, const HumanPose&, SkeletonPose&, SkeletonPose&) {}
void SolveHumanIK(const HumanConstant&, const HumanPose&, SkeletonPose&, SkeletonPose&, SkeletonPose&) {}
void StretchLimb(const Skeleton&, int32_t, int32_t, int32_t, const float3&, float, SkeletonPose&, SkeletonPose&) {}
void SolveTwoBoneLimb(const Skeleton&, int32_t, int32_t, int32_t, const float3&, SkeletonPose&, SkeletonPose&, float) {}
void ApplyLimbHint(const Skeleton&, int32_t, int32_t, int32_t, const float3&, SkeletonPose&, SkeletonPose&, float, float) {}
void SetEndRotation(const HumanConstant&, const float4&, int32_t, SkeletonPose&, SkeletonPose&, SkeletonPose&) {}
void MatchMiddleTwist(const HumanConstant&, SkeletonPose&, SkeletonPose&, int32_t, int32_t) {}
void DistributeLimbTwist(const HumanConstant&, SkeletonPose&, SkeletonPose&) {}
void TwistBonePair(const HumanConstant&, SkeletonPose&, SkeletonPose&, int32_t, int32_t, const float&) {}
void ClearHumanIKWeights(HumanPose&) {}
bool HasHumanIKWeights(const HumanPose&)
{
    return false;
}
void HumanoidEvaluationSteps::Retarget(const HumanConstant&, const HumanPose&, const HumanPose*, const xform&, HumanPose&, SkeletonPose&, SkeletonPose&) {}
bool HumanoidEvaluationSteps::SolveIK(const HumanConstant&, const xform&, HumanPose&, SkeletonPose&, SkeletonPose&, SkeletonPose&, xform&, xform&)
{
    return false;
}
void HumanoidEvaluationSteps::Twist(const HumanConstant&, SkeletonPose&, SkeletonPose&) {}
} // namespace vantim
