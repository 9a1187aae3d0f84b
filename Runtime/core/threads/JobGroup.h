#pragma once
// The records behind the job system: job nodes and job groups. Both are
// recycled through process-wide free stacks and only freed when the last
// job-system instance stops, so a thread holding a stale pointer can still
// read one safely (the tagged words make its swap fail).

#include <atomic>
#include <cstdint>

#include "Runtime/core/threads/AtomicList.h"
#include "Runtime/core/threads/JobFence.h"

class JobSystem;

// Bit 31 of a node's index word: the function takes the index (bits 0-30).
constexpr uint32_t kJobIndexFlag = 0x80000000u;
// Bit 31 of a group's count: the group sits in a deferred queue and must not
// be recycled until the thread that takes it out is done with it.
constexpr uint32_t kJobGroupScheduledBit = 0x80000000u;

// A job, or (with no group) a wake-up record of a sleeping waiter whose
// semaphore is userData. Only `next` is touched by other threads while the
// node is linked, through the AtomicNode accessors.
struct JobNode : AtomicNode
{
    union
    {
        JobFunc single;
        JobForEachFunc forEach;
    } function;
    void* userData;
    uint32_t index;
    JobGroup* group;
};

struct JobGroup
{
    // Waiting for release: the group's jobs. Running: its waiters. The tag is
    // the state: t waiting, t + 1 running, t + 2 complete.
    AtomicList list;
    // Unfinished jobs, + 1 while a completion function is pending, + the
    // scheduled bit while the group sits in a deferred queue.
    std::atomic<uint32_t> count;
    // Jobs this use of the group was made with (what the pending count got).
    uint32_t jobCount;
    JobNode* lastJob;
    JobFunc completion;
    void* completionData;
    // Carries the group through the free stack and the deferred queues
    // (data[0] is the group).
    AtomicNode* freeNode;
    JobGroup* dependency;
    uint32_t dependencyTag;
    int kind;
    // The instance whose ready stack and counters the group's jobs use.
    std::atomic<JobSystem*> owner;
};
