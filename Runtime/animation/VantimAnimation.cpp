#include "Runtime/animation/VantimAnimation.h"

#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/legacy/AnimationSampling.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ModuleInterfaces.h"

bool VantimAnimation::GetSkeletonIndicesForBones(Animator&, const uint32_t*, int32_t count, int16_t*)
{
    // No Animator in this build carries an avatar skeleton: only an empty
    // bone list maps; skinned renderers fall back to their own bones.
    return count == 0;
}

void VantimAnimation::RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->RegisterIAnimationBinding(classID, customType, binding);
}

JobFence* VantimAnimation::GetSkinningFence(Animator&)
{
    return nullptr;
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
    CreateGenericAnimationBindingCache();
    SetIAnimation(NORVA_NEW(VantimAnimation, kMemAnimation)());
}

void DestroyAnimationModule()
{
    IAnimation* module = GetIAnimation();
    if (module == nullptr)
        return;
    SetIAnimation(nullptr);
    NORVA_DELETE(static_cast<VantimAnimation*>(module), kMemAnimation);
    DestroyGenericAnimationBindingCache();
    ClearLegacyTypeTreeCache();
}
