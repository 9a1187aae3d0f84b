#pragma once
// An animation module that keeps the one custom binding registered with it,
// for tests of the classes that register bindings.
#include <cstdint>

#include "Runtime/core/object/IAnimation.h"

struct RecordingAnimation : IAnimation
{
    void RegisterBinding(int32_t classID, int32_t kind, IAnimationBinding* registered) override
    {
        registeredClass = classID;
        registeredKind = kind;
        binding = registered;
    }
    void UnregisterBinding(int32_t, int32_t) override { binding = nullptr; }

    int32_t registeredClass = 0;
    int32_t registeredKind = 0;
    IAnimationBinding* binding = nullptr;
};
