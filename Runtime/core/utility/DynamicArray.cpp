/*
 * Logs one error line for a failed dynamic_array growth; overflow tells a count beyond max_size()
 * from an allocation that returned null.
 */
#include "Runtime/core/utility/DynamicArray.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

void ReportDynamicArrayGrowthFailure(size_t count, size_t elementSize, MemoryLabel label, bool overflow)
{
    if (overflow)
        ErrorString(Format("dynamic_array: %zu elements of %zu bytes exceed the addressable size (label %s)", count, elementSize, GetMemoryLabelName(label)));
    else
        ErrorString(Format("dynamic_array: could not allocate %zu elements of %zu bytes (label %s)", count, elementSize, GetMemoryLabelName(label)));
}
