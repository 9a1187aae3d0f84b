// The band builders of SVGMeshTools: ribbons and 2-D strokes along polylines.
#include <cmath>
#include <string>

#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
constexpr int32_t kMaxMeshVertices = 65535;
const Vector3 kForward{0.0f, 0.0f, 1.0f};

// The cross product with +z turns a direction a quarter turn clockwise in the xy plane: (1, 0, 0)
// gives (0, -1, 0). Any z part of the direction is lost, so bands spread in x and y only.
Vector3 Side(Vector3 d)
{
    return Vector3::Cross(d, kForward);
}

Vector3 Lift(Vector2 p)
{
    return {p.x, p.y, 0.0f};
}

trx::Array<Vector3>* Lifted(trx::Array<Vector2>* points)
{
    // Null stays null, so the Vector3 overloads can treat it as an empty polyline.
    if (points == nullptr)
        return nullptr;
    auto* lifted = trx::Array<Vector3>::New(points->Length());
    for (int32_t i = 0; i < points->Length(); ++i)
        lifted->Data()[i] = Lift(points->Data()[i]);
    return lifted;
}

// Takes 64 bits so that a product of point count and detail can be tested before it is narrowed to
// int32_t.
bool FitsMesh(int64_t vertices)
{
    if (vertices <= kMaxMeshVertices)
        return true;
    SVGConversionLog::Error("SVG line mesh: " + std::to_string(vertices) + " vertices asked for; a mesh holds at most " + std::to_string(kMaxMeshVertices) + ".");
    return false;
}
} // namespace

// Lays one row of vertices across the band at each point and joins neighbouring rows with quads.
// Gives null for fewer than two points or too many vertices. Texture coordinates go through the
// shared s_UVScale and s_UVOffset, which the guard resets on every return, the null ones included,
// so a UV transform serves one call and has to be set again before the next.
Mesh* SVGMeshTools::CreateLineMesh(int32_t detail, trx::Array<Vector3>* points, trx::Array<Color32>* colors, trx::Array<float>* widths,
                                   trx::Array<Vector3>* offsets, bool closed)
{
    struct ResetOnExit
    {
        ~ResetOnExit() { ResetUVTransform(); }
    } reset;
    const int32_t c = points != nullptr ? points->Length() : 0;
    if (c <= 1)
        return nullptr;
    // A row has twice the detail in vertices and at least two: detail 0 or 1 gives 2, detail 3
    // gives 6. That minimum also keeps n - 1 from being zero in the divisions below.
    const int64_t across = 2 * int64_t(detail > 1 ? detail : 1);
    if (!FitsMesh(int64_t(c) * across))
        return nullptr;
    const int32_t n = int32_t(across);
    const int32_t count = c * n;
    // Colors and offsets count only with exactly one entry per point; with any other length they
    // are ignored and the mesh is built without them.
    const bool hasColors = colors != nullptr && colors->Length() == c;
    const bool hasOffsets = offsets != nullptr && offsets->Length() == c;
    // Missing widths mean 1 everywhere. A given array may be longer than the polyline but not
    // shorter, as each point reads its own entry.
    if (widths == nullptr)
        widths = SVGMeshTools::Filled<float>(count, 1.0f);
    else if (widths->Length() < c)
        trx::RaiseIndexOutOfRangeException();
    const Vector3* p = points->Data();
    auto* positions = trx::Array<Vector3>::New(count);
    auto* uv = trx::Array<Vector2>::New(count);
    // Six indices for each quad: 3 points with rows of 4 give 2 * 3 * 6 = 36. The vertex limit
    // checked above keeps this product well inside int32_t.
    auto* triangles = trx::Array<int32_t>::New((c - 1) * (n - 1) * 6);
    trx::Array<Color32>* vertexColors = hasColors ? trx::Array<Color32>::New(count) : nullptr;

    std::vector<Vector3> directions(static_cast<size_t>(c));
    std::vector<float> lengths(static_cast<size_t>(c));
    float total = 0.0f;
    Vector3 previous = p[0];
    for (int32_t j = 0; j < c; ++j)
    {
        Vector3 d = p[j] - previous;
        lengths[size_t(j)] = d.get_magnitude();
        // Repeated points have no direction; skipping the division leaves a zero vector instead of
        // NaN.
        if (lengths[size_t(j)] != 0.0f)
            d = d / lengths[size_t(j)];
        // Offsets are added after normalising, so they tilt the direction by their own size
        // whatever the length of the segment.
        if (hasOffsets)
            d = d + offsets->Data()[j];
        directions[size_t(j)] = d;
        previous = p[j];
        total += lengths[size_t(j)];
    }
    // Entry j describes the segment arriving at point j. None arrives at point 0, so it borrows
    // the first segment's direction, and its offset has to be added again because the loop's
    // result is replaced.
    directions[0] = Vector3::Normalize(p[1] - p[0]);
    if (hasOffsets)
        directions[0] = directions[0] + offsets->Data()[0];

    Vector3 next = Side(directions[0]);
    float v = 0.0f;
    int32_t written = 0;
    for (int32_t j = 0; j < c; ++j)
    {
        const int32_t b = j * n;
        const Vector3 s = Side(directions[size_t(j)]);
        if (j < c - 1)
            next = Side(directions[size_t(j) + 1]);
        // Averages the sides of the arriving and leaving segments. The result is normalised, so a
        // row keeps the given width at corners with no mitre: turning from +x to +y at (1, 0) with
        // width 1, the row runs from about (0.65, 0.35) to (1.35, -0.35).
        const Vector3 dir = Vector3::Normalize(Vector3::Lerp(s, next, 0.5f));
        const float half = widths->Data()[j] * 0.5f;
        // A polyline without length would give 0 / 0 along it.
        if (total != 0.0f)
            v += lengths[size_t(j)] / total;
        for (int32_t m = 0; m < n; ++m)
        {
            // f runs from 0 to 1 across the row, and 2f - 1 turns it into -1 to 1, so the point
            // lies in the middle of the width.
            const float f = float(m) / float(n - 1);
            positions->Data()[b + m] = p[j] + dir * ((2.0f * f - 1.0f) * half);
            if (hasColors)
                vertexColors->Data()[b + m] = colors->Data()[j];
            uv->Data()[b + m] = {f * s_UVScale.x + s_UVOffset.x, v * s_UVScale.y + s_UVOffset.y};
            if (j > 0 && m > 0)
            {
                // Two triangles between the previous row and this one. With rows of 2, the first
                // quad is 0, 2, 3 and 0, 3, 1. The order sets which way the faces point.
                const int32_t corner[] = {b + m - n - 1, b + m - 1, b + m, b + m - n - 1, b + m, b + m - n};
                for (int32_t index : corner)
                    triangles->Data()[written++] = index;
            }
        }
        // Matters for the last point only, which has no leaving segment and averages with this
        // value; earlier points overwrite next. The last row is placed anew below in any case.
        next = s;
    }

    const int32_t e = (c - 1) * n;
    if (closed)
    {
        // Closing adds no segment. The first and last rows both move to one shared row, halfway
        // between the end points in position, width and direction, so the polyline should end
        // where it starts: ends at (0, 0) and (10, 0) would both be pulled to (5, 0). The rows
        // stay separate vertices, so v can be 0 on one and 1 on the other.
        const float w = NorvaEngine::Mathf::Lerp(widths->Data()[0], widths->Data()[c - 1], 0.5f);
        const Vector3 s = Side(Vector3::Normalize(Vector3::Lerp(directions[0], directions[size_t(c) - 1], 0.5f)));
        const Vector3 mid = Vector3::Lerp(p[0], p[c - 1], 0.5f);
        const Vector3 A = mid - s * (w * 0.5f), B = mid + s * (w * 0.5f);
        for (int32_t m = 0; m < n; ++m)
        {
            positions->Data()[m] = positions->Data()[e + m] = Vector3::Lerp(A, B, float(m) / float(n - 1));
            // The blend is worked out before either row is written, so both get the same color and
            // no step shows at the seam.
            if (hasColors)
                vertexColors->Data()[m] = vertexColors->Data()[e + m] = Color32::Lerp(vertexColors->Data()[e + m], vertexColors->Data()[m], 0.5f);
        }
    }
    else
    {
        // Squares off the end: the last row is set across the last segment alone. Without offsets
        // the first row needs no such step, because entries 0 and 1 hold the same direction.
        const Vector3 s = Side(directions[size_t(c) - 1]);
        const Vector3 A = p[c - 1] - s * (widths->Data()[c - 1] * 0.5f), B = p[c - 1] + s * (widths->Data()[c - 1] * 0.5f);
        for (int32_t m = 0; m < n; ++m)
            positions->Data()[e + m] = Vector3::Lerp(A, B, float(m) / float(n - 1));
    }

    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->set_triangles(triangles);
    mesh->SetArrayForChannel(Mesh::kTexCoord0, uv);
    if (hasColors)
        SetColors32(mesh, vertexColors);
    return mesh;
}

Mesh* SVGMeshTools::CreateLineMesh(int32_t detail, trx::Array<Vector2>* points, trx::Array<Color32>* colors, trx::Array<float>* widths,
                                   trx::Array<Vector3>* offsets, bool closed)
{
    return CreateLineMesh(detail, Lifted(points), colors, widths, offsets, closed);
}

Mesh* SVGMeshTools::CreateLineMesh(int32_t detail, trx::Array<Vector3>* points, Color32 color, bool closed, float width)
{
    // The filled arrays get exactly one entry per point, which the main overload requires before
    // it uses colors. Null points give empty arrays, and the call then returns null.
    const int32_t c = points != nullptr ? points->Length() : 0;
    return CreateLineMesh(detail, points, Filled(c, color), Filled(c, width), nullptr, closed);
}

Mesh* SVGMeshTools::CreateLineMesh(int32_t detail, trx::Array<Vector2>* points, Color32 color, bool closed, float width)
{
    return CreateLineMesh(detail, Lifted(points), color, closed, width);
}

// Builds a band two vertices wide in a single color, without texture coordinates, so it neither
// reads nor resets the UV transform. closeMode 0 joins the ends, 2 joins them only if the first
// and last points are equal, and other values leave them open.
Mesh* SVGMeshTools::CreateStrokeMesh(trx::Array<Vector2>* points, Color32 color, int32_t closeMode, float width)
{
    const int32_t c = points != nullptr ? points->Length() : 0;
    // Two vertices per point allow up to 32767 points. Too short a polyline returns before the
    // size test and logs nothing.
    if (c <= 1 || !FitsMesh(int64_t(c) * 2))
        return nullptr;
    const Vector2* p = points->Data();
    int32_t mode = closeMode;
    // Two points can't enclose anything, so they stay open even if closeMode asks for a join.
    if (c == 2)
        mode = 1;
    else if (mode == 2)
        mode = p[0] == p[c - 1] ? 0 : 2;
    auto* positions = trx::Array<Vector3>::New(2 * c);
    auto* triangles = trx::Array<int32_t>::New((c - 1) * 6);
    auto* colors = trx::Array<Color32>::New(2 * c);
    std::vector<Vector3> directions(static_cast<size_t>(c));
    Vector2 previous = p[0];
    for (int32_t j = 0; j < c; ++j)
    {
        Vector3 d = Lift(p[j] - previous);
        const float length = d.get_magnitude();
        if (length != 0.0f)
            d = d / length;
        directions[size_t(j)] = d;
        previous = p[j];
    }
    // No segment arrives at point 0, so the loop left a zero vector there; the first segment's
    // direction takes its place.
    directions[0] = Lift((p[1] - p[0]).get_normalized());
    const float h = width * 0.5f;
    Vector3 next = Side(directions[0]);
    int32_t written = 0;
    for (int32_t j = 0; j < c; ++j)
    {
        const Vector3 s = Side(directions[size_t(j)]);
        if (j < c - 1)
            next = Side(directions[size_t(j) + 1]);
        const Vector3 dir = Vector3::Normalize(Vector3::Lerp(s, next, 0.5f));
        for (int32_t m = 0; m < 2; ++m)
        {
            // 2m - 1 is -1 or 1, so the even vertex lies half a width to one side of the point and
            // the odd one to the other. The index pattern and the end rows below depend on this
            // order.
            positions->Data()[2 * j + m] = Lift(p[j]) + dir * (float(2 * m - 1) * h);
            colors->Data()[2 * j + m] = color;
        }
        if (j > 0)
        {
            const int32_t corner[] = {2 * j - 2, 2 * j, 2 * j + 1, 2 * j - 2, 2 * j + 1, 2 * j - 1};
            for (int32_t index : corner)
                triangles->Data()[written++] = index;
        }
        next = s;
    }
    if (mode != 0)
    {
        // An open stroke ends square to its last segment, in place of the averaged row from the
        // loop.
        const Vector3 s = Side(directions[size_t(c) - 1]);
        positions->Data()[2 * c - 2] = Lift(p[c - 1]) - s * h;
        positions->Data()[2 * c - 1] = Lift(p[c - 1]) + s * h;
    }
    else
    {
        const Vector3 s = Side(Vector3::Normalize(Vector3::Lerp(directions[0], directions[size_t(c) - 1], 0.5f)));
        const Vector3 mid = Lift(Vector2::Lerp(p[0], p[c - 1], 0.5f));
        // Both end pairs take the same positions around the midpoint of the ends, so the outline
        // meets without a gap.
        positions->Data()[0] = positions->Data()[2 * c - 2] = mid - s * h;
        positions->Data()[1] = positions->Data()[2 * c - 1] = mid + s * h;
        for (int32_t m = 0; m < 2; ++m)
            colors->Data()[m] = colors->Data()[2 * c - 2 + m] = Color32::Lerp(colors->Data()[2 * c - 2 + m], colors->Data()[m], 0.5f);
    }
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->set_triangles(triangles);
    SetColors32(mesh, colors);
    return mesh;
}
} // namespace VectorGraphics
