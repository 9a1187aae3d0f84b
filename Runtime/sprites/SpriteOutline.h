#pragma once
// Turns the alpha of a block of RGBA pixels into closed outline polygons:
// contours and holes traced on the grid of pixel corners, cleaned of
// staircase steps, pushed out along their normals, simplified, clipped to
// the traced area and rounded to whole pixels; and the clean-up and
// triangulation the sprite code applies afterwards.
#include <cstdint>

#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/utility/DynamicArray.h"

// Bits of a width x height grid, bit (x, y) at x + y * width; outside
// reads give false and outside writes do nothing.
class OutlineBitGrid
{
public:
    bool Resize(int width, int height);
    bool Get(int x, int y) const;
    void Set(int x, int y, bool value);
    void Toggle(int x, int y);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Index of the first set bit at or after from, or -1; visited counts the
    // words looked at.
    int64_t FindFirstSet(int64_t from, int64_t& visited) const;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }

    int m_Width = 0;
    int m_Height = 0;
    dynamic_array<uint32_t> m_Words{kMemTempAlloc};
};

struct OutlinePoint
{
    float x = 0.0f, y = 0.0f;
    float nx = 0.0f, ny = 0.0f;
    // +1 convex, -1 concave.
    int32_t convexity = 1;
    float accumulatedCost = 0.0f;
    // -1 when the point may not be removed.
    float cost = 0.0f;
    float offsetParameter = 0.0f;
};

class OutlinePath
{
public:
    static constexpr int32_t kOuter = '+';
    static constexpr int32_t kHole = '-';

    OutlinePath() = default;
    // From traced corner points: staircase reduction, normals, the offset
    // along them, bounds; the result is kept as the unsimplified copy.
    OutlinePath(const dynamic_array<Vector2f>& traced, int width, int height, int32_t type, float area, float offset);

    void SetSize(int width, int height);
    // Method 1 collapses the cheapest points and clips outer contours to
    // their bounds; any other inserts the farthest points.
    void Simplify(int method, float detail);
    void RemoveCollinearPoints();
    void UpdateBounds();

    dynamic_array<OutlinePoint> points{kMemTempAlloc};
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = kOuter;
    float area = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    dynamic_array<OutlinePoint> saved{kMemTempAlloc};
    dynamic_array<int32_t> work{kMemTempAlloc};

private:
    int Wrap(int i) const;
    void UpdateNormal(int i);
    void UpdateConvexity(int i);
    void ConvexCost(int i);
    void ConcaveCost(int i);
    bool CollapseCheapest();
    bool SegmentCrossesOutline(const Vector2f& a, const Vector2f& b) const;
    void ClipToBounds();
    void InsertFarthestPoints(int target);
};

OutlinePath CopyOutlinePathWithoutCollinearPoints(const dynamic_array<OutlinePath>& paths, int index);

class OutlineGenerator
{
public:
    void Generate(const uint8_t* rgbaPixels, int width, int height, int alphaTolerance, int holeDetection, int extrude, int method, float detail,
                  float offset);
    bool GetBounds(Rectf& out) const;
    // Grid cells and words the last Generate walked (the search for contours,
    // their tracing and erasing): it grows with the pixels, not with their square.
    int64_t GetGridWork() const { return m_GridWork; }
    // Welded vertices and 16-bit triangle indices of the paths, non-zero winding.
    void Triangulate(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices, int roundVertices) const;
    const dynamic_array<OutlinePath>& GetPaths() const { return m_Paths; }
    dynamic_array<OutlinePath>& GetPaths() { return m_Paths; }

private:
    bool BuildGrid(const uint8_t* rgbaPixels, int width, int height, int alphaTolerance, int extrude, OutlineBitGrid& grid);
    bool TraceNextContour(dynamic_array<Vector2f>& points, int32_t& type, float& area);
    void EraseContour(const dynamic_array<Vector2f>& points);

    dynamic_array<OutlinePath> m_Paths{kMemTempAlloc};
    OutlineBitGrid m_Untouched;
    OutlineBitGrid m_Working;
    int64_t m_TracesLeft = 0;
    // Contours are found in index order and erasing one changes no bit
    // before its first corner, so each search goes on from the last.
    int64_t m_SearchFrom = 0;
    int64_t m_GridWork = 0;
};
