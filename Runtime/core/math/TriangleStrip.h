#pragma once
// Conversion of 16-bit triangle strips into lists of triangle indices.
// Degenerate triangles (two equal indices), which strips use to join runs,
// are dropped; odd triangles are flipped so every triangle keeps the winding
// of the first. Mesh editing and the mesh upload both convert through here.
#include <cstddef>
#include <cstdint>

template<class T> class dynamic_array;

// The number of non-degenerate triangles of the strip.
size_t CountStripTriangles(const uint16_t* indices, size_t count);
// out must hold 3 x CountStripTriangles(indices, count) entries.
void ConvertStripToTriangleList(const uint16_t* indices, size_t count, uint32_t* out);
// The same triangles as 16-bit indices, for index buffers of that width.
void ConvertStripToTriangleList(const uint16_t* indices, size_t count, uint16_t* out);
// Appends the triangles after the array's content. False (array unchanged)
// when the array cannot grow.
bool AppendStripAsTriangleList(const uint16_t* indices, size_t count, dynamic_array<uint32_t>& triangles);
