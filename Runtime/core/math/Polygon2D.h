#pragma once
// A 2D outline made of several paths (the shape of polygon colliders). The
// default polygon is one path with the square (-1, -1), (-1, 1), (1, 1), (1, -1).
#include <cstddef>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"


class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;

    Polygon2D();

    // Back to the default polygon.
    void Reset();
    void Clear() { m_Paths.clear(); }

    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t index) const { return m_Paths[index]; }

    // Appends empty paths or destroys paths from the end.
    void SetPathCount(int count);
    // Leaves exactly one path holding the points.
    void SetPoints(const Vector2f* points, size_t count);
    // Index 0 of a polygon without paths creates the path; any other index out
    // of range logs an error and changes nothing.
    void SetPath(int index, const Path& path);

    // One path of count points clockwise from the top, scaled apart in x and y.
    void MakeRegular(int count, const Vector2f& radius, const Vector2f& center);
    // Points with a non-finite coordinate become (0, 0); answers how many did.
    size_t Sanitize();

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    dynamic_array<Path> m_Paths;
};
