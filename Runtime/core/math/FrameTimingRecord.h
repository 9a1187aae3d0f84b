#pragma once
#include <cstdint>

// Process-wide frame timing values that the graphics device's present path
// copies into the leading fields of its frame statistics. Nothing in the
// engine measures them, so they stay zero.
struct FrameTimingRecord
{
    uint64_t values[7];
    uint32_t count;
};

FrameTimingRecord* GetFrameTimingRecord();
