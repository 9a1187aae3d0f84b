#pragma once
// A frame of the Animators as the player runs it, for the benchmarks that
// time them: every frame-time record advanced by one step, as the frame-time
// slot does, then the Director's phase 3 (graph walks and evaluations) and
// phase 4 (the write pass).
#include "Runtime/animation/director/DirectorManager.h"

inline void RunAnimatorFrame(DirectorManager& director, float frameSeconds)
{
    for (PlayRecord* record : director.GetFrameTimeRecords())
    {
        record->frame.flags = 0;
        record->frame.frameId += 1;
        record->frame.previousTime = record->frame.time;
        record->frame.time += double(frameSeconds);
    }
    director.ProcessPhase(3);
    director.ProcessPhase(4);
}
