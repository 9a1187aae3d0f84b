/*
 * Emits the heap template's code for LowLevelAllocator as memory source.
 */
#include "Runtime/core/memory/DynamicHeapAllocator.h"

#include "Runtime/core/memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/core/memory/LowLevelAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
