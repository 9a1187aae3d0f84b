#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/core/logging/LogAssert.h"

int32_t AnimationStateNetworkProvider::GetNetworkStateCount(Animation& animation)
{
    return animation.GetStateCount();
}

void AnimationStateNetworkProvider::GetNetworkStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count)
{
    if (records == nullptr || count <= 0)
        return;
    std::vector<AnimationState*>& states = animation.GetStates();
    animation.BuildStates();
    const size_t n = std::min(size_t(count), states.size());
    for (size_t i = 0; i < n; ++i)
    {
        records[i].enabled = states[i]->IsEnabled() ? 1 : 0;
        records[i].weight = states[i]->weight;
        records[i].time = float(states[i]->time);
    }
}

void AnimationStateNetworkProvider::SetNetworkStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count)
{
    if (records == nullptr || count <= 0)
        return;
    std::vector<AnimationState*>& states = animation.GetStates();
    animation.BuildStates();
    const size_t n = std::min(size_t(count), states.size());
    for (size_t i = 0; i < n; ++i)
    {
        const AnimationStateNetworkRecord& record = records[i];
        if (!std::isfinite(record.weight) || !std::isfinite(record.time))
        {
            ErrorStringObject("Animation state from the network refused: its weight or time is not a finite number.", animation.GetInstanceID());
            continue;
        }
        AnimationState& state = *states[i];
        state.SetEnabled(record.enabled != 0);
        state.weight = record.weight;
        // The jump is not walked: the next event pass seeks from the new time.
        state.SetTime(double(record.time));
    }
}
