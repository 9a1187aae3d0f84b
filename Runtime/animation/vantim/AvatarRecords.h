#pragma once
// The avatar side of the evaluation core: the avatar constant an Animator
// evaluates against (its skeleton, poses, optional human description and the
// index arrays between the human's and the avatar's skeletons), and the
// per-Animator records the avatar steps read and write every frame. Each
// record comes with its create and destroy pair; constructors take the
// allocator last, destroys take the record and the same allocator.
#include <cstdint>

#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/RootMotion.h"
#include "Runtime/animation/vantim/RuntimeMemory.h"
#include "Runtime/animation/vantim/Skeleton.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"

namespace vantim
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    // Node identifiers of the skeleton's names; empty when built at run time.
    OffsetArray<uint32_t> m_SkeletonNameIDArray;
    // Null for a generic avatar.
    OffsetPtr<HumanConstant> m_Human;
    // Per human skeleton node: the avatar node with its identifier, -1 when none.
    OffsetArray<int32_t> m_HumanSkeletonIndexArray;
    // Per avatar node: the human node mapping onto it, -1 when none.
    OffsetArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    // Per root-motion skeleton node: the avatar node with its identifier, -1 when none.
    OffsetArray<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
};

// The frame state kept across an Animator's frames is the avatar memory.
using AvatarFrameState = AvatarMemory;

struct AvatarStepInput
{
    float deltaTime = 0.0f;
    // -1: no target to match.
    int32_t targetBodyPart = -1;
    float targetNormalizedTime = 1.0f;
    float feetPivotFactor = 1.0f;
    uint8_t feetStabilization = 0;
    uint8_t skipHumanOutput = 0;
    // Clear: a clip playable turns its root-motion deltas into velocities per delta time.
    uint8_t velocitiesPerSecond = 0;
    // Written by the Animator before every avatar step.
    uint8_t feetIK;
};

struct alignas(16) HumanRetargetScratch
{
    // Working poses of the human's skeleton; null without a human skeleton.
    SkeletonPose* pose[3];
    xform bodyX;
    // The goal step also computes each goal's hint from the skeleton pose.
    uint8_t goalsFromPose;
    // The goal and rig step must run.
    uint8_t applyGoals;
    // The pose still has to be written.
    uint8_t writePending;
};

struct AvatarEvaluationBuffers
{
    ValueArray* values;
    ValueArrayMask* written;
    // Local pose and global matrices of the avatar skeleton.
    SkeletonPose* skeletonPose;
    SkeletonMatrixPose* globalMatrices;
    RootMotionRecord* rootMotion;
    // The evaluated pose, and the pose goals, IK and retargeting work on.
    HumanPose* humanPose;
    HumanPose* workPose;
    uint64_t reserved;
};

// True when the constant has a human whose skeleton has at least one node.
bool AvatarHasHumanSkeleton(const AvatarConstant& constant);
const Skeleton* HumanSkeleton(const AvatarConstant& constant);

// Null skeleton, poses, human or root-motion skeleton stay null. The index
// arrays between the skeletons are built from their node identifiers.
AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose, const SkeletonPose* defaultPose,
                                     const HumanConstant* human, const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
// Frees the index arrays and the constant; what it points to is the caller's.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
// Old stored names of the constant's skeleton fields.
void RegisterAvatarConstantRenames();

AvatarFrameState* CreateAvatarFrameState(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarFrameState(AvatarFrameState* state, memory::Allocator& allocator);
// The first evaluation stays pending only while no time has passed.
void ClearFirstEvaluation(AvatarFrameState& state, float deltaTime);

AvatarStepInput* CreateAvatarStepInput(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarStepInput(AvatarStepInput* input, memory::Allocator& allocator);

HumanRetargetScratch* CreateHumanRetargetScratch(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyHumanRetargetScratch(HumanRetargetScratch* scratch, memory::Allocator& allocator);

// poseOnly: only the local pose (and only for a human avatar), no global matrices.
AvatarEvaluationBuffers* CreateAvatarEvaluationBuffers(const AvatarConstant& constant, bool poseOnly, memory::Allocator& allocator);
// Adds the root-motion record (withRootMotion), the values and their written
// flags for the bound layout; false when out of memory (nothing kept).
bool AllocateAvatarValueBuffers(AvatarEvaluationBuffers& buffers, bool withRootMotion, const ValueArrayConstant& valueConstant,
                                memory::Allocator& allocator);
void ReleaseAvatarValueBuffers(AvatarEvaluationBuffers& buffers, memory::Allocator& allocator);
void DestroyAvatarEvaluationBuffers(AvatarEvaluationBuffers* buffers, memory::Allocator& allocator);
} // namespace vantim
