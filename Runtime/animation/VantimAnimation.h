#pragma once
// The animation module: what the core and the classes that own animatable
// properties reach of animation. Made at start-up before any class
// registers its bindings; gone after the classes cleaned up.
#include "Runtime/core/object/IAnimation.h"

class VantimAnimation final : public IAnimation
{
public:
    bool GetSkeletonIndicesForBones(Animator& animator, const uint32_t* boneHashes, int32_t count, int16_t* outIndices) override;
    void RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding) override;
    JobFence* GetSkinningFence(Animator& animator) override;
    ~VantimAnimation() override = default;
    void UnregisterIAnimationBinding(int32_t classID, int32_t customType) override;
};

void CreateAnimationModule();
void DestroyAnimationModule();
