#pragma once
// Interface of the animation module, reached through GetIAnimation() (null when the
// module is absent). The module declares its operations here.
#include <cstdint>

class IAnimationBinding;

class IAnimation
{
public:
    virtual ~IAnimation() = default;

    // Custom bindings through which clips drive properties of one class; the
    // caller keeps ownership and unregisters before freeing the binding.
    virtual void RegisterBinding(int32_t /*classID*/, int32_t /*bindingKind*/, IAnimationBinding* /*binding*/) {}
    virtual void UnregisterBinding(int32_t /*classID*/, int32_t /*bindingKind*/) {}
};
