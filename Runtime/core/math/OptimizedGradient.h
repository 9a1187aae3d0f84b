#pragma once
// A gradient turned into a sorted table of at most 16 times with their
// colours and precomputed inverse deltas, for evaluating many particles.
#include <cstdint>

#include "Runtime/core/math/Color.h"

class Gradient;

struct OptimizedGradient
{
    static constexpr int kMaxEntries = 16;

    ColorRGBA32 colors[kMaxEntries];
    float times[kMaxEntries];
    // Entry i is 1 / (times[i] - times[i - 1]); entry 0 is unused.
    float inverseDeltas[kMaxEntries];
    int32_t count;

    OptimizedGradient();
    void Build(const Gradient& gradient);
};
