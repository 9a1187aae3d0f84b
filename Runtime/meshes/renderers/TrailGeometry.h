#pragma once
// Helpers of the particle trails' geometry job.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"

class Object;


// Sized by the geometry job: n points, n lengths, n normals, n - 2 corners.
struct TrailGeometryBuffers
{
    uint64_t pointCount = 0;
    Vector4f* positions = nullptr;
    float* segmentLengths = nullptr;
    Vector2f* normals = nullptr;
    Vector2f* cornerOffsets = nullptr;
};

// Transforms the points, measures the segments and gives each point its
// normal and each interior point its corner offset. Needs at least two
// points. Returns the summed length (at least 1e-6) in every component.
Vector4f PrepareTrailPoints(TrailGeometryBuffers& buffers, Vector4f& total, const Matrix4x4f& matrix, const Vector3f* points);
// Where the lines through a and b, each perpendicular to its own vector,
// meet, faded back to a where a and b are nearly equal or opposite.
Vector2f CalculateTrailCornerOffset(const Vector2f& a, const Vector2f& b);

// 24 bytes: the point through the matrix, the colour, u, v.
struct TrailVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TrailVertex) == 24, "trail vertices are 24 bytes");

// Writes one vertex at cursor and advances it by 24 bytes. Inline: it runs
// for every vertex of every ribbon.
inline void WriteTrailVertex(uint8_t*& cursor, const Matrix4x4f& matrix, const Vector4f& point, const uint32_t& color, const float& u, float v)
{
    // Field by field: a vertex built on the stack and copied as one block is
    // read back before its stores retire, which stalls every vertex.
    for (int row = 0; row < 3; ++row)
    {
        const float p = matrix.Get(row, 0) * point.x + matrix.Get(row, 1) * point.y + (matrix.Get(row, 2) * point.z + matrix.Get(row, 3));
        std::memcpy(cursor + 4 * row, &p, 4);
    }
    std::memcpy(cursor + offsetof(TrailVertex, color), &color, 4);
    std::memcpy(cursor + offsetof(TrailVertex, u), &u, 4);
    std::memcpy(cursor + offsetof(TrailVertex, v), &v, 4);
    cursor += sizeof(TrailVertex);
}
