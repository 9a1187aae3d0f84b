#include "Runtime/core/threads/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

int GetProcessorCount()
{
    // The affinity mask is what a container or taskset actually grants us.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
