#pragma once
// The standard containers' allocator for font memory: storage comes from the
// memory manager under the label Font.
#include "Runtime/core/memory/LabelledStlAllocator.h"

namespace TextRendering
{
template<class T>
using FontAllocator = LabelledStlAllocator<T, kMemFont>;
} // namespace TextRendering
