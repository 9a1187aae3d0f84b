/*
 * Every caller gets a mutable pointer to the same static record.
 */
#include "Runtime/core/math/FrameTimingRecord.h"

namespace
{
FrameTimingRecord s_FrameTimingRecord = {};
}

FrameTimingRecord* GetFrameTimingRecord()
{
    return &s_FrameTimingRecord;
}
