#pragma once
// A handle to one scheduled job group. A cleared fence (no group) needs no
// waiting. The tag is the value the group's state reaches when this use of it
// is complete, so a fence stays valid after its group was recycled.

#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

enum JobScheduleKind
{
    // Queued; the first thread that takes the group from the queue releases it.
    kScheduleDeferred = 0,
    // Released at once: its jobs go to the ready stack (or behind the dependency).
    kScheduleImmediate = 1,
};

struct JobFence
{
    JobGroup* group;
    uint32_t tag;

    JobFence() : group(nullptr), tag(0) {}
    JobFence(JobGroup* g, uint32_t t) : group(g), tag(t) {}

    bool HasGroup() const { return group != nullptr; }
    void Clear() { group = nullptr; tag = 0; }
};

// Waits for the fence, then clears it.
void SyncJobFence(JobFence& fence);
// Waits without clearing.
void WaitJobFence(const JobFence& fence);
// True for a cleared fence or a complete group.
bool IsJobFenceDone(const JobFence& fence);
