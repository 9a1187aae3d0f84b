#pragma once
// Merges vertices at exactly the same position into one and rewrites the
// triangle indices to the merged vertices, as collision meshes need them.
// A pure function of its three arrays.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

// The largest mesh the 16-bit indices can address.
constexpr uint32_t kMaximumWeldedVertices = 65536;

// True when at least one vertex was merged; then positions shrink to the
// kept ones (in the order of their first occurrence) and every index is
// remapped. remap gets one entry per input vertex. Positions compare as
// floats: -0 meets +0, a difference of one unit in the last place does not.
// More than 65,536 positions or an index past them is refused with an
// error, leaving everything unchanged.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
