/*
 * Gathers the fences of several for-each groups in one allocated block and schedules a job that
 * waits for them in order and then frees the block. The calls run Create, then AddForEachDepends
 * up to count times, then ScheduleCombined. Both later calls accept a null list: the work is then
 * waited for on the spot and the combined fence stays cleared.
 */
#include "Runtime/core/threads/JobFenceList.h"

#include <cstddef>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/Format.h"

namespace
{
    void WaitForAllAndFree(void* userData)
    {
        JobFenceList* list = static_cast<JobFenceList*>(userData);
        for (uint32_t i = 0; i < list->count; ++i)
            WaitJobFence(list->fences[i]);
        NORVA_FREE(kMemTempJobAlloc, list);
    }
}

JobFenceList* JobFenceList::Create(JobFence& listFence, uint32_t count)
{
    if (listFence.HasGroup())
        SyncJobFence(listFence);
    listFence.Clear();
    if (count == 0)
        return nullptr;
    // The struct already declares one fence, so the size is counted from the array's offset: 3
    // fences take the header plus 3, not 4.
    size_t size = offsetof(JobFenceList, fences) + sizeof(JobFence) * count;
    void* memory = NORVA_MALLOC(kMemTempJobAlloc, size);
    if (memory == nullptr)
        return nullptr;
    JobFenceList* list = static_cast<JobFenceList*>(memory);
    list->capacity = count;
    list->count = 0;
    list->scheduled = false;
    new (&list->dependency) JobFence();
    for (uint32_t i = 0; i < count; ++i)
        new (&list->fences[i]) JobFence();
    return list;
}

void JobFenceList::AddForEachDepends(JobFenceList* list, JobForEachFunc function, void* userData, unsigned count, const JobFence& dependsOn, JobFunc completion, int kind)
{
    JobFence fence;
    ScheduleJobForEachDepends(fence, function, userData, count, completion, dependsOn, kind);
    if (list == nullptr || list->scheduled || list->count >= list->capacity)
    {
        // Nowhere to keep the fence: wait here so the combined fence still
        // covers the work.
        ErrorString(Format("JobFenceList: no room for another fence (capacity %u)", list != nullptr ? list->capacity : 0u));
        SyncJobFence(fence);
        return;
    }
    list->fences[list->count++] = fence;
}

void JobFenceList::ScheduleCombined(JobFence& listFence, JobFenceList* list, int kind)
{
    if (listFence.HasGroup())
        SyncJobFence(listFence);
    listFence.Clear();
    if (list == nullptr || list->scheduled)
        return;
    // The job may free the list as soon as it is scheduled, so the flag is set first and the list
    // isn't touched after the call.
    list->scheduled = true;
    ScheduleJobDepends(listFence, WaitForAllAndFree, list, list->dependency, kind);
}
