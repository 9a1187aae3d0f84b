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
// Its work also grows with its edges times the places where they cross or
// touch (an end of one edge lying on another that is not one of its ends, as
// where edges run along each other): measured under the sanitizers, 12,288
// edges crossing 8,191 times took it 0.9 s, 65,000 edges 2.9 s, a stroke
// outline of 47,242 edges meeting 11,081 times 3.5 s. It takes at most this
// product.
inline constexpr size_t kMaxTessellationWork = 50000000;

// Points of every contour together.
size_t CountPoints(const SVGContourList& contours);
// True for an outline (closed back to its start) that encloses no more area
// than its length times the float spacing of its coordinates: narrower
// than floats tell apart, it has nothing to draw, while its coincident
// points cost the polygon tessellator time without end.
bool CoversNoArea(const SVGPoints& outline);
// False when any coordinate is NaN or infinite.
bool AreFinite(const SVGPoints& points);
// True when the edges of the contours (each closed back to its start) cross
// at most maxCrossings times, their count times the places where they cross
// or touch is at most maxWork, and telling so takes at most
// kMaxCrossingPairTests tests (a sweep along the axis where fewer edges
// overlap); otherwise logs why the operation is refused. meetings, when
// given, is set to the places where edges cross or touch.
bool CrossingsWithinLimits(const SVGContourList& contours, const char* operation, size_t maxCrossings = kMaxKernelCrossings,
                           size_t maxWork = SIZE_MAX, size_t* meetings = nullptr);
} // namespace VectorGraphics
