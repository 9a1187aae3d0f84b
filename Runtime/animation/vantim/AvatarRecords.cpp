/*
 * Builds and frees the avatar constant and the working records that the avatar steps use. The
 * constant only points at skeletons, poses and the human description owned by the caller, but it
 * owns the index arrays built here by matching node identifiers. The creators that make several
 * allocations share one pattern: start with null members, allocate piece by piece, and on failure
 * hand the partial record to its own release function and report failure. The same allocator has
 * to be passed to create and destroy.
 */
#include "Runtime/animation/vantim/AvatarRecords.h"

#include <cstring>
#include <new>

#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"

namespace vantim
{
namespace
{
// A count of zero also yields null, so callers must look at the count before they read null as out
// of memory.
template<class T>
T* AllocateAvatarArray(memory::Allocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(uint64_t(count) * sizeof(T), alignof(T)));
}

void FreeAvatarBlock(memory::Allocator& allocator, const void* memory)
{
    if (memory != nullptr)
        allocator.Deallocate(const_cast<void*>(memory));
}

// For every node of `from`, the first node of `to` with the same identifier.
bool BuildIdentifierMap(OffsetArray<int32_t>& array, const Skeleton& from, const Skeleton* to, memory::Allocator& allocator)
{
    const uint32_t count = SkeletonNodeCount(from);
    int32_t* map = AllocateAvatarArray<int32_t>(allocator, count);
    if (count > 0 && map == nullptr)
        return false;
    // Without a target skeleton the map still has one entry per source node, all -1, so its length
    // can be relied on.
    if (to != nullptr)
        BuildSkeletonNodeMap(map, from, *to);
    else
        for (uint32_t i = 0; i < count; ++i)
            map[i] = -1;
    array.data.Set(map);
    array.count = count;
    return true;
}

// Leaves the array null and empty, and FreeAvatarBlock skips null, so releasing an array that was
// never built does nothing.
void ReleaseIndexArray(OffsetArray<int32_t>& array, memory::Allocator& allocator)
{
    FreeAvatarBlock(allocator, array.begin());
    array.data.Set(nullptr);
    array.count = 0;
}
} // namespace

// Null has two causes: a generic avatar without a human, or a human without a skeleton.
const Skeleton* HumanSkeleton(const AvatarConstant& constant)
{
    const HumanConstant* human = constant.m_Human.Get();
    return human != nullptr ? human->m_Skeleton.Get() : nullptr;
}

bool AvatarHasHumanSkeleton(const AvatarConstant& constant)
{
    const Skeleton* skeleton = HumanSkeleton(constant);
    return skeleton != nullptr && SkeletonNodeCount(*skeleton) > 0;
}

// Builds the index arrays for one of two cases. With a human it makes the forward and reverse maps
// between human and avatar nodes; without one it makes the root-motion map, and only if a
// root-motion bone and skeleton are given. Null is returned when the constant or an array cannot
// be allocated.
AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose, const SkeletonPose* defaultPose,
                                     const HumanConstant* human, const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarConstant), alignof(AvatarConstant));
    if (block == nullptr)
        return nullptr;
    AvatarConstant* constant = new (block) AvatarConstant();
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    // The const_casts only fit the pointer types of the members; ownership stays with the caller,
    // and DestroyAvatarConstant does not free these objects.
    constant->m_AvatarSkeleton.Set(const_cast<Skeleton*>(skeleton));
    constant->m_AvatarSkeletonPose.Set(const_cast<SkeletonPose*>(skeletonPose));
    constant->m_DefaultPose.Set(const_cast<SkeletonPose*>(defaultPose));
    constant->m_Human.Set(const_cast<HumanConstant*>(human));
    constant->m_RootMotionSkeleton.Set(const_cast<Skeleton*>(rootMotionSkeleton));

    bool built = true;
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    if (human != nullptr)
    {
        if (humanSkeleton != nullptr)
            built = BuildIdentifierMap(constant->m_HumanSkeletonIndexArray, *humanSkeleton, skeleton, allocator);
        // The reverse map is made by inverting the forward one, so it has to come second. A
        // forward map of [2, -1, 0] over four avatar nodes gives [2, -1, 0, -1]. If the human has
        // no skeleton, the forward map is empty and each avatar node keeps -1.
        if (built && skeleton != nullptr)
        {
            const uint32_t avatarCount = SkeletonNodeCount(*skeleton);
            int32_t* reverse = AllocateAvatarArray<int32_t>(allocator, avatarCount);
            if (avatarCount > 0 && reverse == nullptr)
                built = false;
            else if (avatarCount > 0)
            {
                for (uint32_t j = 0; j < avatarCount; ++j)
                    reverse[j] = -1;
                // A later human node wins when two map onto one avatar node.
                for (uint32_t i = 0; i < constant->m_HumanSkeletonIndexArray.count; ++i)
                    if (constant->m_HumanSkeletonIndexArray[i] >= 0)
                        reverse[constant->m_HumanSkeletonIndexArray[i]] = int32_t(i);
                constant->m_HumanSkeletonReverseIndexArray.data.Set(reverse);
                constant->m_HumanSkeletonReverseIndexArray.count = avatarCount;
            }
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        built = BuildIdentifierMap(constant->m_RootMotionSkeletonIndexArray, *rootMotionSkeleton, skeleton, allocator);
    }
    if (!built)
    {
        // The failure may come before some arrays exist, so this relies on unbuilt arrays still
        // being null.
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    ReleaseIndexArray(constant->m_HumanSkeletonIndexArray, allocator);
    ReleaseIndexArray(constant->m_HumanSkeletonReverseIndexArray, allocator);
    ReleaseIndexArray(constant->m_RootMotionSkeletonIndexArray, allocator);
    allocator.Deallocate(constant);
}

// The last string of each pair must match a member name in the struct, so renaming either member
// means changing it here too.
void RegisterAvatarConstantRenames()
{
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// The constant is not used: the frame state has the same layout for generic and human avatars.
AvatarFrameState* CreateAvatarFrameState(const AvatarConstant&, memory::Allocator& allocator)
{
    return CreateAvatarMemory(allocator);
}

void DestroyAvatarFrameState(AvatarFrameState* state, memory::Allocator& allocator)
{
    DestroyAvatarMemory(state, allocator);
}

// With delta times of 0, 0 and 0.02 the flag survives two calls and is cleared by the third; this
// function cannot set it again.
void ClearFirstEvaluation(AvatarFrameState& state, float deltaTime)
{
    state.m_FirstEval = state.m_FirstEval && deltaTime == 0.0f;
}

AvatarStepInput* CreateAvatarStepInput(const AvatarConstant&, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarStepInput), alignof(AvatarStepInput));
    if (block == nullptr)
        return nullptr;
    AvatarStepInput* input = new (block) AvatarStepInput();
    // The struct gives this member no default, unlike the others, so it gets its starting value
    // here.
    input->feetIK = 0;
    return input;
}

void DestroyAvatarStepInput(AvatarStepInput* input, memory::Allocator& allocator)
{
    FreeAvatarBlock(allocator, input);
}

HumanRetargetScratch* CreateHumanRetargetScratch(const AvatarConstant& constant, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(HumanRetargetScratch), alignof(HumanRetargetScratch));
    if (block == nullptr)
        return nullptr;
    // The pose pointers must be null before the loop below, because a failure part way through
    // runs the destroy function over all three.
    std::memset(block, 0, sizeof(HumanRetargetScratch));
    HumanRetargetScratch* scratch = new (block) HumanRetargetScratch();
    scratch->bodyX = xform();
    scratch->bodyX.s.unused = 1.0f;
    // Without both skeletons the three poses stay null, and the steps that solve, apply goals and
    // write the rig then return early.
    if (AvatarHasHumanSkeleton(constant) && constant.m_AvatarSkeleton.Get() != nullptr)
    {
        for (SkeletonPose*& pose : scratch->pose)
        {
            pose = CreateSkeletonPose(*HumanSkeleton(constant), allocator);
            if (pose == nullptr)
            {
                DestroyHumanRetargetScratch(scratch, allocator);
                return nullptr;
            }
        }
    }
    return scratch;
}

void DestroyHumanRetargetScratch(HumanRetargetScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    for (int i = 2; i >= 0; --i)
        DestroySkeletonPose(scratch->pose[i], allocator);
    allocator.Deallocate(scratch);
}

namespace
{
HumanPose* CreateHumanPoseRecord(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(HumanPose), alignof(HumanPose));
    if (block == nullptr)
        return nullptr;
    HumanPose* pose = new (block) HumanPose();
    InitHumanPose(*pose);
    return pose;
}
} // namespace

// Chooses what to allocate from the mode and the avatar. In full mode a non-empty avatar skeleton
// gets a local pose and global matrices; in pose-only mode it gets just the local pose, and only
// for a human. The two human poses are made in both modes whenever a human skeleton exists.
AvatarEvaluationBuffers* CreateAvatarEvaluationBuffers(const AvatarConstant& constant, bool poseOnly, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarEvaluationBuffers), alignof(AvatarEvaluationBuffers));
    if (block == nullptr)
        return nullptr;
    // Cleared memory makes the value, mask and root-motion pointers null until
    // AllocateAvatarValueBuffers fills them.
    std::memset(block, 0, sizeof(AvatarEvaluationBuffers));
    AvatarEvaluationBuffers* buffers = static_cast<AvatarEvaluationBuffers*>(block);
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const bool human = AvatarHasHumanSkeleton(constant);
    bool built = true;
    if (skeleton != nullptr && SkeletonNodeCount(*skeleton) > 0)
    {
        if (!poseOnly)
        {
            buffers->skeletonPose = CreateSkeletonPose(*skeleton, allocator);
            buffers->globalMatrices = CreateSkeletonMatrixPose(*skeleton, allocator);
            built = buffers->skeletonPose != nullptr && buffers->globalMatrices != nullptr;
        }
        else if (human)
        {
            buffers->skeletonPose = CreateSkeletonPose(*skeleton, allocator);
            built = buffers->skeletonPose != nullptr;
        }
    }
    if (built && human)
    {
        buffers->humanPose = CreateHumanPoseRecord(allocator);
        buffers->workPose = CreateHumanPoseRecord(allocator);
        built = buffers->humanPose != nullptr && buffers->workPose != nullptr;
    }
    if (!built)
    {
        DestroyAvatarEvaluationBuffers(buffers, allocator);
        return nullptr;
    }
    return buffers;
}

// Overwrites the value and mask pointers without freeing them, so buffers from an earlier layout
// have to be released before a new call.
bool AllocateAvatarValueBuffers(AvatarEvaluationBuffers& buffers, bool withRootMotion, const ValueArrayConstant& valueConstant,
                                memory::Allocator& allocator)
{
    if (withRootMotion)
    {
        void* record = allocator.Allocate(sizeof(RootMotionRecord), alignof(RootMotionRecord));
        if (record != nullptr)
        {
            buffers.rootMotion = new (record) RootMotionRecord();
            ResetRootMotionRecord(*buffers.rootMotion);
        }
    }
    buffers.values = CreateValueArray(valueConstant, allocator);
    buffers.written = CreateValueArrayMask(valueConstant, allocator);
    // All allocation failures are checked together here, so one release covers each combination of
    // missing pieces.
    if (buffers.values == nullptr || buffers.written == nullptr || (withRootMotion && buffers.rootMotion == nullptr))
    {
        ReleaseAvatarValueBuffers(buffers, allocator);
        return false;
    }
    return true;
}

void ReleaseAvatarValueBuffers(AvatarEvaluationBuffers& buffers, memory::Allocator& allocator)
{
    FreeAvatarBlock(allocator, buffers.rootMotion);
    DestroyValueArray(buffers.values, allocator);
    DestroyValueArrayMask(buffers.written, allocator);
    // The pointers are cleared because DestroyAvatarEvaluationBuffers frees the same members later
    // and would otherwise free them twice.
    buffers.rootMotion = nullptr;
    buffers.values = nullptr;
    buffers.written = nullptr;
}

// Also frees the value buffers, so no separate release is needed first. The record itself must not
// be null, since its members are read straight away.
void DestroyAvatarEvaluationBuffers(AvatarEvaluationBuffers* buffers, memory::Allocator& allocator)
{
    DestroyValueArray(buffers->values, allocator);
    DestroyValueArrayMask(buffers->written, allocator);
    DestroySkeletonPose(buffers->skeletonPose, allocator);
    DestroySkeletonMatrixPose(buffers->globalMatrices, allocator);
    FreeAvatarBlock(allocator, buffers->rootMotion);
    FreeAvatarBlock(allocator, buffers->workPose);
    FreeAvatarBlock(allocator, buffers->humanPose);
    allocator.Deallocate(buffers);
}
} // namespace vantim
