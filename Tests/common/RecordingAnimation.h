#pragma once
// An animation module that keeps the custom bindings registered with it, for
// tests of the classes that register bindings; the last one is at hand.
#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/core/object/IAnimation.h"

struct RecordingAnimation : IAnimation
{
    bool GetSkeletonIndicesForBones(Animator&, const uint32_t*, int32_t, int16_t*) override { return false; }
    void RegisterIAnimationBinding(int32_t classID, int32_t kind, IAnimationBinding* registered) override
    {
        registeredClass = classID;
        registeredKind = kind;
        binding = registered;
        bindings[{classID, kind}] = registered;
    }
    JobFence* GetSkinningFence(Animator&) override { return nullptr; }
    void UnregisterIAnimationBinding(int32_t classID, int32_t kind) override
    {
        bindings.erase({classID, kind});
        binding = nullptr;
    }

    int32_t registeredClass = 0;
    int32_t registeredKind = 0;
    IAnimationBinding* binding = nullptr;
    std::map<std::pair<int32_t, int32_t>, IAnimationBinding*> bindings;
};

// Binds one generated binding on a target: the class ID BindValue answers,
// with the payload it left in the bound curve.
inline int32_t BindForTest(const IAnimationBinding& binding, Object& target, const GenericBinding& generated, int32_t& payload)
{
    BoundCurve bound;
    const int32_t result = binding.BindValue(target, generated, bound);
    payload = int32_t(bound.GetPayload());
    return result;
}
