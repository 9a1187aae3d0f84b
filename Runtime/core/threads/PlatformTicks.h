#pragma once
// Monotonic clock ticks and their conversion to nanoseconds.

#include <cstdint>

uint64_t GetPlatformTicks();
// Converts a difference of GetPlatformTicks values into nanoseconds.
uint64_t TicksToNanoseconds(uint64_t ticks);
