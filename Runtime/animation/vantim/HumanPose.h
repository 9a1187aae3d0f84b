#pragma once
// The humanoid description of an avatar, the fixed numbering of its bones,
// muscles, goals and translation offsets, and the operations on HumanPose
// records (declared with the stored form in ClipMuscleConstant.h) with which
// clips, mixers and layers combine poses in muscle space. Every operation
// works in place on caller-owned records and allocates nothing.
#include <cstdint>

#include "Runtime/animation/vantim/ClipMuscleConstant.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/Skeleton.h"

namespace vantim
{
enum HumanBoneId : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

constexpr int32_t kHumanBoneCount = 24;
constexpr int32_t kHumanDoFCount = 52;
constexpr int32_t kHandDoFCount = 20;
constexpr int32_t kTDoFCount = 7;
constexpr int32_t kHumanGoalCount = 4;
constexpr int32_t kHandBoneCount = 15;

enum HumanGoalId : int32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
};

// Bit positions of a HumanPoseMask.
constexpr uint32_t kMaskRootBit = 0;
constexpr uint32_t kMaskFirstMuscleBit = 1;
constexpr uint32_t kMaskFirstGoalBit = 53;
constexpr uint32_t kMaskLeftHandBit = 57;
constexpr uint32_t kMaskRightHandBit = 58;
constexpr uint32_t kMaskFirstTDoFBit = 59;

// The skeleton nodes of one hand's phalanges: finger-major (thumb, index,
// middle, ring, little), each proximal, intermediate, distal; -1 absent.
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct alignas(16) HumanConstant
{
    // Its rotation is the reference root rotation.
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    // The skeleton's default local pose.
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    // Skeleton node of each human bone id, -1 when the avatar lacks the bone.
    int32_t m_HumanBoneIndex[kHumanBoneCount] = {};
    float m_HumanBoneMass[kHumanBoneCount] = {};
    // The length unit of normalised human space.
    float m_Scale = 1.0f;
    // Shares of its own twist a bone keeps (1 keeps all of it).
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    // How far IK may lengthen a limb, as a fraction of its length.
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;
};

// Human bone id per goal of its limb's top, middle and end bones.
struct GoalLimb
{
    int32_t top;
    int32_t middle;
    int32_t end;
};
GoalLimb GetGoalLimb(int32_t goal);
// Muscle index driving (z, y, x) of a bone, -1 for an axis without muscle.
void GetBoneMuscleIndices(int32_t bone, int32_t& z, int32_t& y, int32_t& x);
// The human bone each translation offset moves and its human parent.
void GetTDoFBones(int32_t tdof, int32_t& bone, int32_t& parent);

inline int32_t HumanBoneNode(const HumanConstant& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone];
}

// Pose arithmetic.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly);
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void ComposeHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void RelativeHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void ScaleHumanPose(HumanPose& destination, const HumanPose& source, float w);
void MirrorHumanPose(HumanPose& pose);
void ZeroHumanPose(HumanPose& pose);
void AccumulateHumanPose(HumanPose& destination, const HumanPose& source, float w);
void FinishHumanPoseBlend(HumanPose& pose, float totalWeight);
void MaskHumanPose(HumanPose& pose, const HumanPoseMask& mask);
void OverrideHumanPose(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);

// Every field at its initial value.
void InitHumanPose(HumanPose& pose);
// Transforms identity, muscles and offsets 0; weights, hints, look-at and grab data kept.
void ResetHumanPose(HumanPose& pose);
HumanPoseMask FullHumanPoseMask();
bool HumanPoseMaskBit(const HumanPoseMask& mask, uint32_t bit);
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

// Muscles to the local rotations of the human's skeleton.
void HumanMusclesToSkeletonPose(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local);
void BoneMusclesToSkeletonPose(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local, int32_t bone);
void HandMusclesToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local);
// Moves the muscles of missing neck, chest and shoulders onto their neighbours.
void FoldMissingBoneMuscles(const HumanConstant& human, HumanPose& pose);
// Centre of mass and body rotation of a global pose, unit scale.
xform ComputeBodyX(const HumanConstant& human, const SkeletonPose& global);
float4 GetGoalHintPosition(const HumanConstant& human, const SkeletonPose& global, int32_t goal);
float4 GetGoalAxisRotation(int32_t goal);
} // namespace vantim
