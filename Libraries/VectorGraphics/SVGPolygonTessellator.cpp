/*
 * Turns filled contours into an indexed triangle list through the GLU tessellator. Tessellate
 * first drops contours it can't use and checks the point count, the budget and the crossings, so
 * that GLU starts only on input within those limits. GLU's callbacks then report through one
 * TessState, passed as the polygon data, which gathers the emitted corners, the points made at
 * crossings and any failure. No vertex or index is written to the result until that state has been
 * checked, and the corners are then renumbered so that unused points fall away.
 */
#include "Libraries/VectorGraphics/SVGPolygonTessellator.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"

#include <deque>
#include <string>

#include <GL/glu.h>

#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
namespace
{
// index repeats the vertex's place in the deque, because OnVertex gets back only a pointer and has
// to record a number.
struct TessVertex
{
    GLdouble coordinates[3] = {0.0, 0.0, 0.0};
    int32_t index = 0;
};

struct TessState
{
    // A deque keeps the addresses the tessellator holds while it grows.
    std::deque<TessVertex> vertices;
    // Places in vertices, three in a row for each triangle, in the order GLU emits them.
    std::vector<int32_t> corners;
    bool failed = false;
    // Kept apart from failed so that the logged refusal can tell too many crossings from a GLU
    // error.
    bool tooMany = false;
};

TessVertex* AddVertex(TessState& state, double x, double y)
{
    TessVertex& vertex = state.vertices.emplace_back();
    vertex.coordinates[0] = x;
    vertex.coordinates[1] = y;
    vertex.index = int32_t(state.vertices.size() - 1);
    return &vertex;
}

// Nothing to record: with plain triangles only, every three corners stand alone, so it doesn't
// matter where a primitive begins or ends.
void GLAPIENTRY OnBegin(GLenum, void*)
{
}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    static_cast<TessState*>(data)->corners.push_back(static_cast<TessVertex*>(vertex)->index);
}

void GLAPIENTRY OnEnd(void*)
{
}

// Having an edge-flag callback makes the tessellator hand out plain
// triangles only, never fans or strips.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
}

// GLU calls this when it needs a vertex at a crossing or merges points, and uses the address
// written to out as the new vertex's data. The source vertices and their weights are ignored,
// since a vertex here carries nothing but its position.
void GLAPIENTRY OnCombine(GLdouble coordinates[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto& state = *static_cast<TessState*>(data);
    // Crossings can make far more vertices than went in; past what a mesh
    // holds the rest share one vertex and the result is refused.
    if (state.vertices.size() >= kMaxKernelPoints)
    {
        state.tooMany = true;
        *out = &state.vertices.front();
        return;
    }
    *out = AddVertex(state, coordinates[0], coordinates[1]);
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<TessState*>(data)->failed = true;
}

// GLU takes callbacks of different signatures as one generic function pointer. The cast hides a
// mismatch from the compiler, so the callback must have the signature that GLU expects for which.
template<class Callback>
void SetCallback(GLUtesselator* tess, GLenum which, Callback callback)
{
    gluTessCallback(tess, which, reinterpret_cast<void(GLAPIENTRY*)()>(callback));
}
} // namespace

bool SVGPolygonTessellator::Tessellate(const SVGContourList& contours, SVGWindingRule rule, SVGTriangles& result)
{
    // Cleared before any check, so that each early return leaves the result empty.
    result.vertices.clear();
    result.indices.clear();
    std::vector<const SVGPoints*> kept;
    size_t total = 0;
    for (const SVGPoints& contour : contours)
    {
        if (contour.size() < 2)
            continue;
        if (!AreFinite(contour))
        {
            SVGConversionLog::Warning("SVG tessellation: a contour with a non-finite point is left out.");
            continue;
        }
        kept.push_back(&contour);
        total += contour.size();
    }
    if (total > kMaxKernelPoints)
    {
        SVGConversionLog::Refused("SVG tessellation: " + std::to_string(total) + " contour points refused; at most " + std::to_string(kMaxKernelPoints) +
                    " are tessellated.");
        return false;
    }
    if (kept.empty())
        return true;
    if (!SVGConversionBudget::Charge(total))
        return false;
    SVGContourList checked;
    checked.reserve(kept.size());
    for (const SVGPoints* contour : kept)
        checked.push_back(*contour);
    size_t meetings = 0;
    // Also counts the meetings between edges, which the second charge below needs.
    if (!CrossingsWithinLimits(checked, "tessellating contours", kMaxTessellationCrossings, kMaxTessellationWork, &meetings))
        return false;
    // Where edges meet, the tessellator's work grows with them all.
    if (!SVGConversionBudget::Charge(uint64_t(total) * meetings / SVGConversionBudget::kTessellationWorkPerUnit))
        return false;

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
    {
        SVGConversionLog::Refused("SVG tessellation: the polygon tessellator could not be made.");
        return false;
    }
    TessState state;
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, rule == SVGWindingRule::kOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_POSITIVE);
    SetCallback(tess, GLU_TESS_BEGIN_DATA, &OnBegin);
    SetCallback(tess, GLU_TESS_VERTEX_DATA, &OnVertex);
    SetCallback(tess, GLU_TESS_END_DATA, &OnEnd);
    SetCallback(tess, GLU_TESS_EDGE_FLAG_DATA, &OnEdgeFlag);
    SetCallback(tess, GLU_TESS_COMBINE_DATA, &OnCombine);
    SetCallback(tess, GLU_TESS_ERROR_DATA, &OnError);
    // All input points are stored in the order the next loop visits them, so next can run on
    // across contours: after contours of 4 and 3 points, a third one starts at vertex 7.
    for (const SVGPoints* contour : kept)
        for (const NorvaEngine::Vector2& point : *contour)
            AddVertex(state, point.x, point.y);
    gluTessBeginPolygon(tess, &state);
    size_t next = 0;
    for (const SVGPoints* contour : kept)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < contour->size(); ++i, ++next)
            gluTessVertex(tess, state.vertices[next].coordinates, &state.vertices[next]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // All callbacks have run by now, so the flags are final. A corner count that isn't a multiple
    // of three would leave a broken last triangle, and is refused too.
    if (state.failed || state.tooMany || state.corners.size() % 3 != 0)
    {
        SVGConversionLog::Refused(state.tooMany ? "SVG tessellation: the contours cross each other into more vertices than a mesh holds."
                                  : "SVG tessellation: the polygon tessellator refused the contours.");
        return false;
    }

    // Only the vertices the triangles use, in the order they are first used.
    std::vector<int32_t> remap(state.vertices.size(), -1);
    result.indices.reserve(state.corners.size());
    for (int32_t corner : state.corners)
    {
        // The first use of a vertex gives it the next free number. Corners 5, 2, 7, 7, 2, 9 keep
        // vertices 5, 2, 7, 9 and yield indices 0, 1, 2, 2, 1, 3.
        if (remap[size_t(corner)] < 0)
        {
            remap[size_t(corner)] = int32_t(result.vertices.size());
            const TessVertex& vertex = state.vertices[size_t(corner)];
            result.vertices.push_back({float(vertex.coordinates[0]), float(vertex.coordinates[1])});
        }
        result.indices.push_back(remap[size_t(corner)]);
    }
    return true;
}
} // namespace VectorGraphics
