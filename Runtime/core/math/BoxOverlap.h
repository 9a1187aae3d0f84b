#pragma once
// Overlap of four boxes at once against a list of boxes, for the physics glue.
#include <cstddef>

struct AABB;

// centers4 holds four centre x, then four y, then four z; extents4 the same for
// the half extents. True as soon as one list box touches or overlaps one of
// the four on all three axes.
bool AnyBoxOverlapsFour(const float centers4[12], const float extents4[12], const AABB* list, size_t count);
