// Feeds arbitrary numbers to the 2D physics decomposition of a polygon
// collider's paths, as a scene's stored paths or a script's SetPath give
// them: the first byte picks how many points each path takes, the rest are
// 32-bit floats read as points, handed over as the collider hands them (a
// path with a point that is not finite or lies beyond a million units is
// left out, points closer than its weld distance to the last are merged).
// Whatever the numbers, the decomposition ends with convex pieces or a
// refusal, in time and memory bounded by the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/physics2d/PolygonDecomposition2D.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t pathPoints = 3 + data[0] % 61;
    std::vector<b2Vec2> points;
    std::vector<size_t> counts;
    size_t start = 0;
    bool valid = true;
    const auto endPath = [&]() {
        if (!valid || points.size() - start < 3)
            points.resize(start);
        else
            counts.push_back(points.size() - start);
        start = points.size();
        valid = true;
    };
    // A little past what the decomposition takes, so its refusal is reached too.
    size_t read = 0;
    for (size_t at = 1; at + 8 <= size && points.size() <= kMaxDecompositionPoints; at += 8)
    {
        float x, y;
        std::memcpy(&x, data + at, 4);
        std::memcpy(&y, data + at + 4, 4);
        if (!std::isfinite(x) || !std::isfinite(y) || !(x * x + y * y <= kFarthestSquared))
            valid = false;
        else if (points.size() == start || b2DistanceSquared(b2Vec2(x, y), points.back()) > kPolygonWeldSquared)
            points.emplace_back(x, y);
        if (++read % pathPoints == 0)
            endPath();
    }
    endPath();
    if (counts.empty())
        return 0;
    ConvexPieces2D pieces;
    std::string refusal;
    (void)DecomposeContours(points.data(), counts.data(), counts.size(), pieces, refusal);
    return 0;
}
