/*
 * Expands triangle strips in two passes: one counts the windows of three different indices, so
 * that the other reserves its room once and then appends.
 */
#include "Runtime/meshes/MeshStrips.h"

namespace
{
bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}
} // namespace

uint32_t CountTrianglesInStrip(const uint16_t* indices, uint32_t count)
{
    uint32_t triangles = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
        if (!IsDegenerate(indices[i], indices[i + 1], indices[i + 2]))
            ++triangles;
    return triangles;
}

void ConvertStripToTriangles(const uint16_t* indices, uint32_t count, dynamic_array<uint16_t>& output)
{
    output.reserve(output.size() + size_t(CountTrianglesInStrip(indices, count)) * 3);
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Every second window winds the other way round.
        const bool odd = (i & 1) != 0;
        // The strip 0 1 2 3 gives 0 1 2, then 2 1 3; i also counts skipped windows, so joins do
        // not disturb the alternation.
        output.push_back(odd ? b : a);
        output.push_back(odd ? a : b);
        output.push_back(c);
    }
}
