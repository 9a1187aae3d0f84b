#pragma once
// The heap allocations of a run's frames, for the allocation benchmark
// (bench/game_allocations.py): with NORVA_COUNT_ALLOCATIONS=FRAME in the
// environment, every label's allocator is wrapped by one that counts from
// that frame on, on every thread, and so is every managed collector block,
// and the player prints at its end how many of each the frames made and
// from where. The global new reaches the count only where it is replaced
// (the play build); malloc called directly (the drivers, the collector's own
// heap) and the frame's scratch memory (TempAlloc's per-thread stack, the
// job allocator's recycled blocks) are not counted; what overflows the
// scratch memory into the heap is.
#include <cstdint>

class FrameAllocations
{
public:
    // Reads the environment; without the variable every call does nothing.
    FrameAllocations();
    ~FrameAllocations();

    // Before each frame runs: the counting begins at the chosen one.
    void BeginFrame(uint32_t frame);
    // Between frames: prints the report and puts the allocators back.
    void End();

private:
    uint32_t m_FirstFrame = 0;
    uint32_t m_Frames = 0;
    bool m_Enabled = false;
    bool m_Counting = false;
};
