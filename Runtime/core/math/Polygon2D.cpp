/*
 * Builds and edits the list of paths that forms a polygon. Methods that need a path get it through
 * SetPathCount, which works at the end of the list and leaves earlier paths alone. Growth can stop
 * early when an append fails, so SetPoints and MakeRegular check for an empty list before using
 * path 0.
 */
#include "Runtime/core/math/Polygon2D.h"

#include <cmath>

#include "Runtime/core/logging/LogAssert.h"

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    SetPathCount(1);
    Path& path = m_Paths[0];
    path.clear();
    path.reserve(4);
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPathCount(int count)
{
    // A negative count acts as 0 instead of becoming a huge size_t.
    const size_t wanted = count > 0 ? size_t(count) : 0;
    while (m_Paths.size() > wanted)
        m_Paths.pop_back();
    while (m_Paths.size() < wanted)
    {
        if (!m_Paths.push_back(Path(kMemDynamicArray)))
            return;
    }
}

void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    // Creating the path here gives it the kMemPhysics label; SetPathCount would use
    // kMemDynamicArray.
    if (m_Paths.empty())
        m_Paths.push_back(Path(kMemPhysics));
    SetPathCount(1);
    if (!m_Paths.empty())
        m_Paths[0].assign(points, points + count);
}

void Polygon2D::SetPath(int index, const Path& path)
{
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    if (index < 0 || size_t(index) >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    Path& target = m_Paths[index];
    // The caller may pass a reference from GetPath to this very path, which needs no copy.
    if (&target == &path)
        return;
    target.assign(path.begin(), path.end());
}

void Polygon2D::MakeRegular(int count, const Vector2f& radius, const Vector2f& center)
{
    Clear();
    SetPathCount(1);
    if (m_Paths.empty() || count <= 0)
        return;
    Path& path = m_Paths[0];
    path.reserve(size_t(count));
    const float step = 6.28318548f / float(count);
    float angle = 0.0f;
    // Count 4, radius (1, 1) and center (0, 0) give (0, 1), (1, 0), (0, -1), (-1, 0), up to
    // rounding.
    for (int i = 0; i < count; ++i, angle += step)
        path.push_back(Vector2f(center.x + radius.x * std::sin(angle), center.y + radius.y * std::cos(angle)));
}

size_t Polygon2D::Sanitize()
{
    size_t replaced = 0;
    for (Path& path : m_Paths)
    {
        for (Vector2f& p : path)
        {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
            {
                // Replacing the point instead of removing it keeps the path's point count and the
                // order of its neighbours.
                p = Vector2f(0.0f, 0.0f);
                ++replaced;
            }
        }
    }
    return replaced;
}

