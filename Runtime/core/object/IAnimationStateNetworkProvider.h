#pragma once
// Interface through which networking reaches the legacy animation state,
// reached through GetIAnimationStateNetworkProvider() (null when the module is
// absent). One 12-byte record per state, in the component's state order.
#include <cstdint>

class Animation;

struct AnimationStateNetworkRecord
{
    uint8_t enabled;
    uint8_t unused[3];
    float weight;
    float time;
};
static_assert(sizeof(AnimationStateNetworkRecord) == 12, "network state record size");

class IAnimationStateNetworkProvider
{
public:
    virtual int32_t GetNetworkStateCount(Animation& animation) = 0;
    virtual void GetNetworkStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual void SetNetworkStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual ~IAnimationStateNetworkProvider() = default;
};
