/*
 * Holds the shared tuning record and passes the solver's allocation, logging and fatal errors on
 * to the engine. Buffer sizes go through b2ArrayBytes, so an overflowing product ends the process
 * before any memory is requested.
 */
#include "Runtime/physics2d/solver/b2Settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/CheckedProduct.h"

namespace
{
Box2DTuning s_Tuning;
}

Box2DTuning& GetBox2DTuning()
{
    return s_Tuning;
}

void* b2Alloc(size_t size)
{
    return b2AllocAligned(size, 16);
}

void* b2AllocAligned(size_t size, size_t alignment)
{
    void* memory = AllocateMemory(size, alignment, kMemPhysics2D, kAllocateOptionNone, "", 32);
    // Callers can therefore use the result without a null check.
    if (memory == nullptr)
        std::abort();
    return memory;
}

namespace
{
[[noreturn]] void UnsizedBuffer(size_t count, size_t elementSize)
{
    LogString(Format("2D solver: a buffer of %zu elements of %zu bytes each cannot be sized", count, elementSize), 0, __FILE__, __LINE__,
              kLogModeFatalError, 0, 0);
    // Keeps the noreturn promise even if the log call comes back.
    std::abort();
}
}

size_t b2ArrayBytes(size_t count, size_t elementSize)
{
    size_t bytes = 0;
    if (!CheckedProduct(count, elementSize, &bytes))
        UnsizedBuffer(count, elementSize);
    return bytes;
}

size_t b2GrownCapacity(size_t capacity, size_t elementSize)
{
    // Tested before doubling, since the product of an unsigned overflow would wrap to a small
    // capacity.
    if (capacity > SIZE_MAX / 2)
        UnsizedBuffer(capacity, elementSize);
    const size_t grown = capacity == 0 ? 1 : capacity * 2;
    // Called only for its overflow check; the byte count is dropped. Capacity 0 grows to 1, 1 to
    // 2, 8 to 16.
    b2ArrayBytes(grown, elementSize);
    return grown;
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
