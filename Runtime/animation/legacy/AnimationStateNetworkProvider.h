#pragma once
// Turns an Animation's states into network records and applies received
// records back to them. Records come from a peer: their count is held to the
// local state count and non-finite weights or times are refused.
#include "Runtime/core/object/IAnimationStateNetworkProvider.h"

class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetNetworkStateCount(Animation& animation) override;
    void GetNetworkStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) override;
    void SetNetworkStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) override;
};
