#pragma once
// Triangle strips as triangle lists: every window of three indices is one
// triangle, winding alternating; windows that repeat an index (the strip's
// joins) are no triangle.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

uint32_t CountTrianglesInStrip(const uint16_t* indices, uint32_t count);
// Appends three indices per triangle to output.
void ConvertStripToTriangles(const uint16_t* indices, uint32_t count, dynamic_array<uint16_t>& output);
