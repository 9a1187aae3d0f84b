// The mesh half of SVGFillStrokeMesher: fill meshes with solid colours or
// gradient coordinates, stroke meshes and band strokes (the outline half is
// in SVGShapes.cpp).
#include <algorithm>
#include <cmath>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGGradientBrush.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGPolygonTessellator.h"
#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGException.h"
#include "Platform/Trevix/Gc.h"

namespace VectorGraphics
{
using NorvaEngine::Color;
using NorvaEngine::Mesh;
using NorvaEngine::Rect;
using NorvaEngine::Vector2;

namespace
{
constexpr float kLargest = 3.4028235e38f;

NorvaEngine::Color32 Bytes(Color c)
{
    // NaN is replaced first because clamp would pass it through and its conversion to a byte is
    // undefined. The product is cut, not rounded: 0.5 gives 127.
    auto byte = [](float v) { return uint8_t(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

SVGFill* SolidFill(Color color)
{
    // Transparency is judged on the float alpha, before it becomes a byte, so 0.999 already makes
    // the fill transparent.
    return SVGFill::New(Bytes(color), color.a != 1.0f, SVGFill::kSolid, SVGFill::kLinear);
}

template<class Points>
Rect BoundsOf(const Points& contours)
{
    // The box starts inside out, so the first point sets both of its corners.
    float minX = kLargest, minY = kLargest, maxX = -kLargest, maxY = -kLargest;
    bool any = false;
    for (const SVGPoints& contour : contours)
        for (const Vector2& p : contour)
        {
            any = true;
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        }
    // Without a single point the inside-out start values would give a meaningless negative size,
    // so an empty rectangle is returned.
    return any ? Rect{minX, minY, maxX - minX, maxY - minY} : Rect{};
}
} // namespace

void SVGFillStrokeMesher::RecordContours(const SVGContourList& contours)
{
    // The list is shared conversion state, created by the first contour batch. It must only grow
    // here: SVGElementDrawing notes its size before drawing an element and erases everything past
    // that mark if the element is refused.
    if (!SVGConversionState::s_ContourRecords)
        SVGConversionState::s_ContourRecords.emplace();
    for (const SVGPoints& contour : contours)
        SVGConversionState::s_ContourRecords->emplace_back(contour);
}

Rect SVGFillStrokeMesher::ContourBounds(const SVGContourList& contours)
{
    return BoundsOf(contours);
}

Rect SVGFillStrokeMesher::OutlineBounds(const SVGPoints& outline)
{
    return BoundsOf(std::vector<SVGPoints>{outline});
}

NorvaEngine::Bounds SVGFillStrokeMesher::OutlineBounds3D(const SVGPoints& outline)
{
    NorvaEngine::Bounds box;
    box.SetMinMax({kLargest, kLargest, kLargest}, {-kLargest, -kLargest, -kLargest});
    for (const Vector2& p : outline)
        box.Encapsulate({p.x, p.y, 0.0f});
    return box;
}

void SVGFillStrokeMesher::OffsetOutline(const NorvaEngine::Bounds& box, SVGPoints& outline)
{
    // Moves the points in place so that the box's centre becomes the origin: with the centre at
    // (10, 5), the point (12, 5) becomes (2, 0).
    for (Vector2& p : outline)
        p = p - Vector2{box.center.x, box.center.y};
}

float SVGFillStrokeMesher::ResolveExtent(const SVGLength& length, float size, bool boundingBoxUnits)
{
    // A percentage is relative whatever the units are, and is read from the number as written.
    // Against a size of 80, 25% gives 20, and so does a plain 0.25 in bounding-box units; in user
    // units 0.25 stays 0.25.
    if (length.get_unitType() == SVG_LENGTHTYPE_PERCENTAGE)
        return size * (length.valueInSpecifiedUnits / 100.0f);
    return boundingBoxUnits ? size * length.get_value() : length.get_value();
}

Vector2 SVGFillStrokeMesher::ResolvePoint(const SVGLength& x, const SVGLength& y, const Rect& bounds, bool boundingBoxUnits)
{
    // Each axis is decided separately. A relative coordinate is measured from the bounds' corner,
    // so 50% in bounds at x = 10 with width 80 is 50, while an absolute one is taken as it stands.
    auto relative = [&](const SVGLength& length) { return length.get_unitType() == SVG_LENGTHTYPE_PERCENTAGE || boundingBoxUnits; };
    return {relative(x) ? bounds.x + ResolveExtent(x, bounds.width, boundingBoxUnits) : x.get_value(),
            relative(y) ? bounds.y + ResolveExtent(y, bounds.height, boundingBoxUnits) : y.get_value()};
}

// Returns the matrix that takes a mesh vertex to a place in the viewport rectangle, which the
// caller then divides down to texture coordinates. It expects fill.elementMatrix to be the
// element's own matrix still, and it writes fill.focalOffset as a side effect, so it has to run
// before ShapeCode is read. A fill that is no gradient, or has an unknown shape, gets a default
// matrix; a matrix that can't be inverted gives nullopt.
std::optional<SVGMatrix> SVGFillStrokeMesher::GradientUVMatrix(SVGFill& fill, const Rect& viewport, const Rect& bounds)
{
    if (fill.type != SVGFill::kGradient)
        return SVGMatrix();
    const Vector2 viewportCentre{viewport.x + viewport.width * 0.5f, viewport.y + viewport.height * 0.5f};
    // In user space a percentage is of the viewport (a radius of its
    // normalised diagonal); in bounding-box units plain numbers and
    // percentages alike are fractions of the shape's bounds.
    const float diagonal = std::sqrt((viewport.width * viewport.width + viewport.height * viewport.height) * 0.5f);
    auto percent = [](const SVGLength& length) { return length.get_unitType() == SVG_LENGTHTYPE_PERCENTAGE; };
    auto point = [&](const SVGLength& x, const SVGLength& y) -> Vector2 {
        if (fill.boundingBoxUnits)
            return ResolvePoint(x, y, bounds, true);
        return {percent(x) ? viewport.width * x.valueInSpecifiedUnits * 0.01f : x.get_value(),
                percent(y) ? viewport.height * y.valueInSpecifiedUnits * 0.01f : y.get_value()};
    };
    auto extent = [&](const SVGLength& length, float size) {
        if (fill.boundingBoxUnits)
            return 2.0f * ResolveExtent(length, size, true);
        // In a 300 by 400 viewport the diagonal is the root of 125000, about 353.6, so a radius of
        // 10% is about 35.4 and the extent about 70.7.
        return 2.0f * (percent(length) ? diagonal * length.valueInSpecifiedUnits * 0.01f : length.get_value());
    };
    SVGMatrix m;
    Vector2 centre;
    if (fill.gradientShape == SVGFill::kLinear)
    {
        const Vector2 p1 = point(fill.length1, fill.length2);
        const Vector2 p2 = point(fill.length3, fill.length4);
        const Vector2 d = p2 - p1;
        const float angle = std::atan2(d.y, d.x);
        centre = Vector2::Lerp(p1, p2, 0.5f);
        const float length = d.get_magnitude();
        const float sx = length != 0.0f ? viewport.width / length : 0.0f, sy = length != 0.0f ? viewport.height / length : 0.0f;
        // The last step applies first: the axis is turned level, stretched to the viewport's width
        // and centred there. For an axis from (0, 0) to (100, 0) in a 200 wide viewport at the
        // origin, sx is 2, so the start lands on x = 0 and the end on x = 200, which become u = 0
        // and u = 1.
        m = SVGMatrix().Translate(viewportCentre.x, viewportCentre.y).ScaleNonUniform(sx, sy).Rotate(-angle * 57.29578f);
    }
    else if (fill.gradientShape == SVGFill::kRadial || fill.gradientShape == SVGFill::kAlternateRadial)
    {
        // The circle spans twice its radius on each axis; a relative radius
        // measures across the bounds' size alone (never from their corner),
        // so equal shapes get equal gradients wherever they sit, and one in
        // wide bounds an ellipse as wide.
        centre = point(fill.length1, fill.length2);
        const float extentX = extent(fill.length3, bounds.width);
        const float extentY = extent(fill.length4, bounds.height);
        const float sx = extentX != 0.0f ? viewport.width / extentX : 0.0f, sy = extentY != 0.0f ? viewport.height / extentY : 0.0f;
        // With a radius of 25 in a 200 wide viewport the extent is 50 and sx is 4. The rim lies
        // 100 from the viewport's centre, so it gets u = 0 or 1 and the centre 0.5.
        m = SVGMatrix().Translate(viewportCentre.x, viewportCentre.y).ScaleNonUniform(sx, sy);
        // Cleared before the test so that a fill without a usable focal point is coded as centred.
        fill.focalOffset = {0.0f, 0.0f};
        if (fill.hasFocal && viewport.width != 0.0f && viewport.height != 0.0f)
        {
            // The focal point in the square, the circle's radius 0.5; one
            // on or outside the circle moves just inside it.
            const Vector2 focus = point(fill.focalX, fill.focalY);
            // m doesn't yet contain the shift by the gradient's centre, so that is subtracted by
            // hand. With centre 50, radius 25 and the 200 wide viewport, a focus at x = 60 gives
            // 10 * 4 / 200 = 0.2.
            const Vector2 placed = m.TransformPoint(focus.x - centre.x, focus.y - centre.y);
            Vector2 offset{(placed.x - viewportCentre.x) / viewport.width, (placed.y - viewportCentre.y) / viewport.height};
            const float distance = offset.get_magnitude();
            constexpr float kInside = 0.49f;
            // Scaling the whole vector keeps the focus in its direction: an offset of (0.6, 0)
            // becomes (0.49, 0). A distance that isn't finite fails this test and falls back to
            // the centre on the next line.
            if (std::isfinite(distance) && distance > kInside)
                offset = offset * (kInside / distance);
            fill.focalOffset = std::isfinite(distance) ? offset : Vector2{0.0f, 0.0f};
        }
    }
    else
        return SVGMatrix();
    try
    {
        // Vertices are in document space, so the element's matrix is undone first, then the
        // gradient's own transform, and only then does the shift by the centre apply. The order of
        // the factors matters.
        return m.Translate(-centre.x, -centre.y).Multiply(fill.gradientTransform.Inverse()).Multiply(fill.elementMatrix.Inverse());
    }
    catch (const SVGException& error)
    {
        // A gradient squashed flat paints nothing a viewer could see.
        SVGConversionLog::Warning(std::string("SVG gradient: ") + error.what() + " The shape it fills is left out.");
        return std::nullopt;
    }
}

void SVGFillStrokeMesher::ApplyFillToMesh(Mesh* mesh, const SVGFill& fill)
{
    // The second channel carries the atlas row and the packed shape, so a gradient's focal offset
    // must be settled by now. The largest code is 1048569, small enough for a float to hold
    // exactly. A gradient with no atlas record is painted with its plain colour.
    if (fill.type == SVGFill::kGradient && fill.atlasGradient != nullptr)
        SVGMeshTools::SetUV2(mesh, {float(fill.atlasGradient->atlasIndex), float(fill.ShapeCode())});
    else
        SVGMeshTools::SetColor(mesh, fill.color);
}

// Simplifies the contours, chooses the paint, tessellates, and for a gradient adds texture
// coordinates. The contours must already be in document space; matrix is only handed to the
// brushes. Null means nothing to draw: no contours, no gradient fill, no triangles, or a gradient
// that can't be inverted. The caller's fill may have been replaced even then.
Mesh* SVGFillStrokeMesher::BuildFillMesh(const SVGContourList& contours, const SVGStyleContext& style, const SVGMatrix& matrix, SVGFill*& fill)
{
    if (contours.empty())
        return nullptr;
    SVGContourList simple;
    const int32_t rule = style.fillRule == 1 ? SVGClipperBridge::kEvenOdd : SVGClipperBridge::kNonZero;
    for (const SVGPoints& contour : contours)
    {
        // Each contour is simplified alone under the element's fill rule. If that yields nothing,
        // the contour is kept as it was rather than lost.
        std::optional<SVGContourList> parts = SVGClipperBridge::SimplifyContour(contour, rule);
        if (parts && !parts->empty())
            simple.insert(simple.end(), parts->begin(), parts->end());
        else
            simple.push_back(contour);
    }
    RecordContours(simple);
    const Rect bounds = ContourBounds(simple);

    switch (style.GetFillKind())
    {
    case 1:
    case 2:
    case 3:
    {
        const int32_t kind = style.GetFillKind();
        // A brush that couldn't be made turns into a null fill, which ends the mesh below.
        auto fillOf = [](const auto& brush) { return brush ? brush->get_fill() : nullptr; };
        fill = kind == 1   ? fillOf(style.CreateLinearBrush(matrix))
               : kind == 2 ? fillOf(style.CreateRadialBrush(matrix))
                           : fillOf(style.CreateAlternateRadialBrush(matrix));
        if (fill == nullptr)
            return nullptr;
        break;
    }
    case 0:
    case 4:
    {
        // Opaque black stays in force when the paint is absent, unset or none.
        Color color{0.0f, 0.0f, 0.0f, 1.0f};
        if (style.fill && style.fill->kind != SVG_PAINTKIND_UNSET && style.fill->kind != SVG_PAINTKIND_NONE)
            color = style.fill->color;
        // The opacities multiply: an opaque colour with fill opacity 0.5 and element opacity 0.5
        // ends at 0.25, which is byte 63 and a transparent fill.
        color.a *= (style.GetFillKind() == 0 ? style.fillOpacity : style.strokeOpacity) * style.opacity;
        fill = SolidFill(color);
        break;
    }
    // Another kind leaves the fill the caller passed in, possibly null, hence the null tests
    // further down.
    default: break;
    }

    SVGTriangles triangles;
    // Contours are combined by odd count, whatever the element's fill rule: an area inside two of
    // them counts as even and stays empty, which is how an inner contour cuts a hole.
    if (!SVGPolygonTessellator::Tessellate(simple, SVGWindingRule::kOdd, triangles) || triangles.vertices.empty())
        return nullptr;
    const int32_t count = int32_t(triangles.vertices.size());
    auto* positions = trx::Array<NorvaEngine::Vector3>::New(count);
    for (int32_t i = 0; i < count; ++i)
        positions->Data()[i] = {triangles.vertices[size_t(i)].x, triangles.vertices[size_t(i)].y, 0.0f};
    auto* indices = trx::Array<int32_t>::New(int32_t(triangles.indices.size()));
    std::copy(triangles.indices.begin(), triangles.indices.end(), indices->Data());
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->set_triangles(indices);

    if (fill != nullptr && fill->type == SVGFill::kGradient)
    {
        const Rect viewport = style.viewport;
        // Bounding-box units measure the shape in its own user space, where
        // the gradient lies before the element's matrix takes it to the
        // document.
        Rect gradientBounds = bounds;
        if (fill->boundingBoxUnits)
        {
            try
            {
                // The points are taken back, not the finished box, because a turned shape's
                // document box is too large: a 10 by 10 square turned by 45 degrees spans about
                // 14.1 there, but 10 in its own space.
                const SVGMatrix inverse = fill->elementMatrix.Inverse();
                SVGContourList local = simple;
                for (SVGPoints& contour : local)
                    for (Vector2& p : contour)
                        p = inverse.TransformPoint(p.x, p.y);
                gradientBounds = ContourBounds(local);
            }
            catch (const SVGException&)
            {
                // A matrix squashed flat leaves the gradient to the check below.
            }
        }
        const std::optional<SVGMatrix> uvMatrix = GradientUVMatrix(*fill, viewport, gradientBounds);
        if (!uvMatrix)
        {
            // The mesh was built before the gradient was checked and nobody else holds it yet, so
            // it is destroyed here.
            NorvaEngine::Object::DestroyImmediate(mesh);
            return nullptr;
        }
        // From here on the field holds the texture-coordinate matrix, so GradientUVMatrix must not
        // be run on this fill again.
        fill->elementMatrix = *uvMatrix;
        auto* uv = trx::Array<Vector2>::New(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const Vector2 p = uvMatrix->TransformPoint(triangles.vertices[size_t(i)].x, triangles.vertices[size_t(i)].y);
            // Vertices beyond the ramp's ends get values outside 0..1, which the spread is there
            // for. An empty viewport side gives 0 instead of a division by zero.
            uv->Data()[i] = {viewport.width != 0.0f ? (p.x - viewport.x) / viewport.width : 0.0f,
                             viewport.height != 0.0f ? (p.y - viewport.y) / viewport.height : 0.0f};
        }
        mesh->SetArrayForChannel(Mesh::kTexCoord0, uv);
    }
    // Comes last because the shape code needs the focal offset that GradientUVMatrix has just set.
    if (fill != nullptr)
        ApplyFillToMesh(mesh, *fill);
    return mesh;
}

Mesh* SVGFillStrokeMesher::BuildFillMeshForOutline(const SVGPoints& outline, const SVGStyleContext& style, const SVGMatrix& matrix, SVGFill*& fill)
{
    return outline.empty() ? nullptr : BuildFillMesh(SVGContourList{outline}, style, matrix, fill);
}

Mesh* SVGFillStrokeMesher::BuildStrokeMeshForOutline(const SVGPoints& outline, const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill)
{
    return outline.empty() ? nullptr : BuildStrokeMeshForContours(SVGContourList{outline}, style, closeMode, fill);
}

Mesh* SVGFillStrokeMesher::BuildLineStrokeMeshForOutline(const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill)
{
    // The outline comes from shared conversion state, not from an argument, so it must be set
    // before the call. Without one the result is null and fill is left alone.
    if (!SVGConversionState::s_CurrentOutline)
        return nullptr;
    return BuildLineStrokeMesh(SVGContourList{*SVGConversionState::s_CurrentOutline}, style, closeMode, fill);
}

Color SVGFillStrokeMesher::StrokeColor(const SVGStyleContext& style, SVGFill*& fill)
{
    // Only the paint's colour is used, so the fill made here is solid whatever the paint's kind; a
    // missing paint means black.
    const SVGOptionalPaint paint = style.GetStrokePaint();
    Color color = paint ? paint->color : Color{0.0f, 0.0f, 0.0f, 1.0f};
    color.a *= style.strokeOpacity * style.opacity;
    fill = SolidFill(color);
    return color;
}

Mesh* SVGFillStrokeMesher::BuildStrokeMeshForContours(SVGContourList contours, const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill)
{
    const std::optional<SVGContourList> outlines = BuildStrokeOutlinesForContours(std::move(contours), style, closeMode);
    // The fill is replaced only after this test, so a stroke without outlines leaves the caller's
    // fill untouched.
    if (!outlines)
        return nullptr;
    const Color color = StrokeColor(style, fill);
    return SVGMeshUtility::TriangulateContours(*outlines, Bytes(color));
}

Mesh* SVGFillStrokeMesher::BuildLineStrokeMesh(const SVGContourList& contours, const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill)
{
    // Written as a negated comparison so that a NaN width is turned away too, which a test for
    // zero or less would let through.
    if (contours.empty() || !(style.get_strokeWidth() > 0.0f))
        return nullptr;
    RecordContours(contours);
    const NorvaEngine::Color32 color = Bytes(StrokeColor(style, fill));
    auto band = [&](const SVGPoints& contour) {
        auto* points = trx::Array<Vector2>::New(int32_t(contour.size()));
        std::copy(contour.begin(), contour.end(), points->Data());
        return SVGMeshTools::CreateStrokeMesh(points, color, closeMode, style.get_strokeWidth());
    };
    // A single contour needs no combining, so its band is returned as the result itself.
    if (contours.size() == 1)
        return band(contours.front());
    auto* records = trx::Array<NorvaEngine::CombineInstance>::New(int32_t(contours.size()));
    std::vector<Mesh*> parts;
    for (size_t i = 0; i < contours.size(); ++i)
    {
        Mesh* part = band(contours[i]);
        parts.push_back(part);
        records->Data()[i].set_mesh(part);
    }
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    // Must run before the parts are destroyed, since the records still refer to them.
    mesh->CombineMeshes(records, true, false);
    // The bands were only the pieces of the combined mesh.
    for (Mesh* part : parts)
        if (part != nullptr)
            NorvaEngine::Object::DestroyImmediate(part);
    return mesh;
}
} // namespace VectorGraphics
