/*
 * Expands strips in two passes that share one degenerate test: the first counts the triangles so
 * that storage can be sized, the second writes them. The template serves both output widths.
 */
#include "Runtime/core/math/TriangleStrip.h"

#include "Runtime/core/utility/DynamicArray.h"

namespace
{
inline bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}

template<class Index>
void WriteStripTriangles(const uint16_t* indices, size_t count, Index* out)
{
    // Written as j + 2 < count because count - 2 would wrap around for strips shorter than two
    // indices.
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint16_t a = indices[j];
        const uint16_t b = indices[j + 1];
        const uint16_t c = indices[j + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Parity follows the strip position, not the number written, so dropped triangles still
        // flip the next one. Strip 0 1 2 3 gives 0 1 2, then 2 1 3.
        if ((j & 1) == 0)
        {
            *out++ = a;
            *out++ = b;
        }
        else
        {
            *out++ = b;
            *out++ = a;
        }
        *out++ = c;
    }
}
} // namespace

size_t CountStripTriangles(const uint16_t* indices, size_t count)
{
    size_t triangles = 0;
    for (size_t j = 0; j + 2 < count; ++j)
    {
        if (!IsDegenerate(indices[j], indices[j + 1], indices[j + 2]))
            ++triangles;
    }
    return triangles;
}

void ConvertStripToTriangleList(const uint16_t* indices, size_t count, uint32_t* out)
{
    WriteStripTriangles(indices, count, out);
}

void ConvertStripToTriangleList(const uint16_t* indices, size_t count, uint16_t* out)
{
    WriteStripTriangles(indices, count, out);
}

bool AppendStripAsTriangleList(const uint16_t* indices, size_t count, dynamic_array<uint32_t>& triangles)
{
    const size_t added = CountStripTriangles(indices, count) * 3;
    if (added == 0)
        return true;
    const size_t oldSize = triangles.size();
    if (!triangles.resize_filled(oldSize + added, 0u))
        return false;
    // data() is read after the resize so that it points into the grown array.
    ConvertStripToTriangleList(indices, count, triangles.data() + oldSize);
    return true;
}
