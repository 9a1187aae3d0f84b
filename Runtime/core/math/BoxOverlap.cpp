/*
 * Compares every list box with the four boxes in turn and stops at the first pair that no axis
 * separates.
 */
#include "Runtime/core/math/BoxOverlap.h"

#include <cmath>

#include "Runtime/core/math/AABB.h"

bool AnyBoxOverlapsFour(const float centers4[12], const float extents4[12], const AABB* list, size_t count)
{
    for (size_t b = 0; b < count; ++b)
    {
        const AABB& box = list[b];
        for (int i = 0; i < 4; ++i)
        {
            bool overlaps = true;
            for (int axis = 0; axis < 3 && overlaps; ++axis)
            {
                // Values are grouped by axis: the y centre of box 2 is at 1 * 4 + 2 = 6.
                const float distance = std::fabs(centers4[axis * 4 + i] - box.m_Center[axis]);
                overlaps = distance <= extents4[axis * 4 + i] + box.m_Extent[axis];
            }
            if (overlaps)
                return true;
        }
    }
    // Also the result for an empty list.
    return false;
}
