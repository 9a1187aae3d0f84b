#pragma once
// Contours of the SVG conversion: growable lists of 2-D float points in
// document user units (y grows downwards), and lists of them. Results that
// may be "nothing" are optional lists, so callers tell "no contour" from
// "an empty one".
#include <cstdint>
#include <memory>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"

namespace VectorGraphics
{
using SVGPoints = std::vector<NorvaEngine::Vector2>;
using SVGContourList = std::vector<SVGPoints>;
// A contour list shared by reference: operations that may hand back their
// own argument unchanged take and return these.
using SVGContourListPtr = std::shared_ptr<SVGContourList>;

// The largest number of points one tessellation, clipping or stroking call
// takes on: an engine mesh holds at most 65535 vertices, so larger inputs
// could never be drawn, and the work of the polygon kernels grows faster
// than their input.
inline constexpr size_t kMaxKernelPoints = 65535;

// Where edges cross, the polygon kernels make new vertices and their work
// grows with the crossings; contours whose edges cross more often than this
// are refused, and so are those whose edges take more than the pair budget
// of tests to tell.
inline constexpr size_t kMaxKernelCrossings = 65535;
inline constexpr size_t kMaxCrossingPairTests = 20000000;
// The polygon tessellator pays far more for a crossing than clipping does:
// edges that a huge stroke width squeezes onto each other cost it about
// 80 us each, 4 s for 54,000 where clipping took 0.3 s. It takes fewer.
inline constexpr size_t kMaxTessellationCrossings = 8192;
// Nor does it take many edges lying along each other: where the end of one
// edge lies on another it splits that edge, and a run of k edges along one
// line costs it about k^3 (256 overlapping edges 0.2 s, 2,048 two minutes).
// A touch is such an end on another edge; ends shared by neighbours are not.
inline constexpr size_t kMaxTessellationTouches = 65535;

// Points of every contour together.
size_t CountPoints(const SVGContourList& contours);
// False when any coordinate is NaN or infinite.
bool AreFinite(const SVGPoints& points);
// True when the edges of the contours (each closed back to its start) cross
// at most maxCrossings times, touch each other at most maxTouches times, and
// telling so takes at most kMaxCrossingPairTests tests (a sweep along the
// axis where fewer edges overlap); otherwise logs why the operation is refused.
bool CrossingsWithinLimits(const SVGContourList& contours, const char* operation, size_t maxCrossings = kMaxKernelCrossings,
                           size_t maxTouches = SIZE_MAX);
} // namespace VectorGraphics
