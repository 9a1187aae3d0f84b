#pragma once
// Collects the fences of several for-each groups and combines them into one
// fence: a single job that waits for all of them. The list lives in the job
// allocator and is freed by that job.

#include <cstdint>

#include "Runtime/core/threads/JobFence.h"

struct JobFenceList
{
    uint32_t capacity;
    uint32_t count;
    bool scheduled;
    JobFence dependency;
    JobFence fences[1];

    // Syncs a group still held in listFence; a list for count fences, or
    // null when count is 0.
    static JobFenceList* Create(JobFence& listFence, uint32_t count);
    // Schedules the for-each group and adds its fence to the list.
    static void AddForEachDepends(JobFenceList* list, JobForEachFunc function, void* userData, unsigned count, const JobFence& dependsOn, JobFunc completion, int kind);
    // listFence receives the combined job's fence; the list belongs to that job.
    static void ScheduleCombined(JobFence& listFence, JobFenceList* list, int kind);
};
