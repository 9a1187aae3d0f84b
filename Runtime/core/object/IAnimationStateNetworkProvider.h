#pragma once
// Interface through which networking reaches the legacy animation state,
// reached through GetIAnimationStateNetworkProvider() (null when the module is
// absent). The module declares its operations here.

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
};
