/*
 * Connects the engine core to animation through the IAnimation interface. CreateAnimationModule
 * builds the tables and the binding cache, sets the skin matrix job pointer and then publishes a
 * VantimAnimation; DestroyAnimationModule withdraws the job pointer and the interface before it
 * frees what they lead to. In between, calls either pass binding registrations on to the generic
 * binding cache or answer skinning questions from an Animator.
 */
#include "Runtime/animation/VantimAnimation.h"

#include "Runtime/animation/Animator.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/SkinMatricesJob.h"
#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/legacy/AnimationSampling.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/object/ModuleInterfaces.h"

bool VantimAnimation::GetSkeletonIndicesForBones(Animator& animator, const uint32_t* boneHashes, int32_t count, int16_t* outIndices)
{
    // Bones of an Animator with a hierarchy are Transforms the renderer finds itself.
    if (animator.m_HasTransformHierarchy)
        return false;
    // An Animator without an avatar, or an avatar without a skeleton, gives false with no message
    // and leaves outIndices untouched.
    const vantim::AvatarConstant* constant = animator.GetAvatarConstant();
    const vantim::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t node = vantim::FindSkeletonNode(*skeleton, boneHashes[i]);
        outIndices[i] = int16_t(node);
        // The first unknown hash ends the search: earlier slots hold node indices, this one -1 and
        // later ones are unwritten, so a caller must not use outIndices after false.
        if (node == -1)
        {
            const std::string name = animator.GetAvatarName();
            LogString(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in optimized mode, "
                             "or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                             name.empty() ? "NULL" : name.c_str()),
                      0, __FILE__, __LINE__, kLogModeError, name.empty() ? kInstanceIDNone : animator.m_Avatar.instanceID, 0);
            return false;
        }
    }
    return true;
}

void VantimAnimation::RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    // Without a cache the binding is silently dropped, which is why CreateAnimationModule makes
    // the cache before it publishes the module.
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->RegisterIAnimationBinding(classID, customType, binding);
}

JobFence* VantimAnimation::GetSkinningFence(Animator& animator)
{
    return &animator.GetSkinningFence();
}

void VantimAnimation::UnregisterIAnimationBinding(int32_t classID, int32_t customType)
{
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->UnregisterIAnimationBinding(classID, customType);
}

void CreateAnimationModule()
{
    if (GetIAnimation() != nullptr)
        return;
    vantim::BuildMuscleClipAttributeTable();
    vantim::RegisterControllerConstantRenames();
    vantim::RegisterAvatarConstantRenames();
    g_ComputeSkinMatricesJob = &ComputeSkinMatricesJob;
    CreateGenericAnimationBindingCache();
    SetIAnimation(NORVA_NEW(VantimAnimation, kMemAnimation)());
}

void DestroyAnimationModule()
{
    IAnimation* module = GetIAnimation();
    if (module == nullptr)
        return;
    // Job pointer and interface go first so that no new caller gets in, and the cache goes after
    // the module that forwards to it.
    g_ComputeSkinMatricesJob = nullptr;
    SetIAnimation(nullptr);
    NORVA_DELETE(static_cast<VantimAnimation*>(module), kMemAnimation);
    DestroyGenericAnimationBindingCache();
    ClearLegacyTypeTreeCache();
}
