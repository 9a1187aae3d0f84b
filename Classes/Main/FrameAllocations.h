#pragma once
// The heap allocations of a run's frames, for the allocation benchmark
// (bench/game_allocations.py): with NORVA_COUNT_ALLOCATIONS=FRAME in the
// environment, every label's allocator is wrapped by one that counts from
// that frame on, and the player prints at its end how many engine and
// managed allocations the frames made and from where.
#include <cstdint>

class FrameAllocations {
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
  uint64_t m_ManagedStart = 0;
  bool m_Enabled = false;
  bool m_Counting = false;
};
