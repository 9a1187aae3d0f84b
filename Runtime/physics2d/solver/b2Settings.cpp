#include "Runtime/physics2d/solver/b2Settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"

namespace
{
Box2DTuning s_Tuning;
}

Box2DTuning& GetBox2DTuning()
{
    return s_Tuning;
}

void* b2Alloc(int32_t size)
{
    return b2AllocAligned(size, 16);
}

void* b2AllocAligned(int32_t size, int32_t alignment)
{
    void* memory = AllocateMemory(static_cast<size_t>(size), static_cast<size_t>(alignment), kMemPhysics2D, kAllocateOptionNone, "", 32);
    if (memory == nullptr)
        std::abort();
    return memory;
}

void b2Free(void* memory)
{
    FreeMemory(memory, kMemPhysics2D);
}

void b2Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

void b2AssertFailed(const char* condition, const char* file, int line)
{
    LogString(Format("2D solver invariant broken: %s", condition), 0, file, line, kLogModeFatalError, 0, 0);
    std::abort();
}
