#pragma once
// The basic shapes of a document (rect, line, circle, ellipse, polyline,
// polygon) and the path element: each reads its geometry attributes as
// lengths, keeps its own style context and transforms, and builds its
// outline in document space. The contours a clip path takes from them come
// from the same outlines, with their stroke outlines when stroked. Stroke
// settings reach the stroke builder through the codes the fill and stroke
// mesher defines here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGMeshUtility.h"
#include "Libraries/VectorGraphics/SVGPathData.h"
#include "Libraries/VectorGraphics/SVGRenderable.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"
#include "Libraries/VectorGraphics/SVGTransform.h"

namespace NorvaEngine
{
class Mesh;
}

namespace VectorGraphics
{
class SVGFill;

// Shapes and paths turn their outlines into meshes here. The outline half
// is plain geometry; the mesh half (SVGFillMeshes.cpp) lives with the
// package's managed classes. The fill descriptor a mesh is painted with is
// handed back to the caller, which copies it into its mesh record.
class SVGFillStrokeMesher
{
public:
    SVGFillStrokeMesher() = delete;

    // Contours simplified by the style's fill rule, triangulated by the odd
    // rule and painted with the style's fill (gradient coordinates through
    // the gradient's matrix, or one colour); null for nothing to draw.
    static NorvaEngine::Mesh* BuildFillMesh(const SVGContourList& contours, const SVGStyleContext& style, const SVGMatrix& matrix, SVGFill*& fill);
    static NorvaEngine::Mesh* BuildStrokeMeshForContours(SVGContourList contours, const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill);
    // One band per contour, no joins or caps; null for nothing to draw.
    static NorvaEngine::Mesh* BuildLineStrokeMesh(const SVGContourList& contours, const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill);
    // The stroke paint's colour with its alpha times the stroke and element
    // opacities, and the solid descriptor of it.
    static NorvaEngine::Color StrokeColor(const SVGStyleContext& style, SVGFill*& fill);
    static void RecordContours(const SVGContourList& contours);
    static NorvaEngine::Rect ContourBounds(const SVGContourList& contours);
    static NorvaEngine::Rect OutlineBounds(const SVGPoints& outline);
    static NorvaEngine::Bounds OutlineBounds3D(const SVGPoints& outline);
    static void OffsetOutline(const NorvaEngine::Bounds& box, SVGPoints& outline);
    // Document space to gradient space, where the viewport spans 0..1.
    // Empty (logged) when a matrix it undoes is singular.
    static std::optional<SVGMatrix> GradientUVMatrix(SVGFill& fill, const NorvaEngine::Rect& viewport, const NorvaEngine::Rect& bounds);
    // Percentages, and in bounding-box units plain numbers as fractions,
    // measure from the bounds' corner across their size; other lengths are
    // user units.
    static NorvaEngine::Vector2 ResolvePoint(const SVGLength& x, const SVGLength& y, const NorvaEngine::Rect& bounds, bool boundingBoxUnits = false);
    // A radius: the same rules measured across the bounds' size alone.
    static float ResolveExtent(const SVGLength& length, float size, bool boundingBoxUnits = false);
    static void ApplyFillToMesh(NorvaEngine::Mesh* mesh, const SVGFill& fill);

    // The style's cap and join values as the stroke builder's codes.
    static int32_t CapCode(int32_t lineCap);
    static int32_t JoinCode(int32_t lineJoin);
    // Repeated points are removed from the outline itself first; empty for
    // fewer than two points.
    static std::optional<SVGSegments> SegmentsOfOutline(SVGPoints& outline);
    // Empty when there are no contours or the stroke width is 0 or less.
    static std::optional<SVGContourList> BuildStrokeOutlinesForContours(SVGContourList contours, const SVGStyleContext& style, int32_t closeMode);
    // The same for one outline; an empty one gives nothing.
    static std::optional<SVGContourList> BuildStrokeOutlinesForOutline(const SVGPoints& outline, const SVGStyleContext& style, int32_t closeMode);
    static NorvaEngine::Mesh* BuildFillMeshForOutline(const SVGPoints& outline, const SVGStyleContext& style, const SVGMatrix& matrix, SVGFill*& fill);
    static NorvaEngine::Mesh* BuildStrokeMeshForOutline(const SVGPoints& outline, const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill);
    // A band stroke of the outline the conversion is drawing now.
    static NorvaEngine::Mesh* BuildLineStrokeMeshForOutline(const SVGStyleContext& style, int32_t closeMode, SVGFill*& fill);
};

class SVGShapeElement : public SVGTransformable, public SVGRenderable
{
public:
    void SetInheritedTransforms(const SVGTransformList& list) override { SetInheritedList(list); }
    SVGShapeElement(int32_t kind, const SVGNode& node, const SVGTransformList& inherited, const SVGStyleContext* parentStyle);

    int32_t get_kind() const { return kind; }
    std::u16string_view get_tagName() const;
    const AttributeList& get_attributes() const { return attributes; }
    const SVGStyleContext& get_style() const { return style; }

    // The outline with every point mapped by matrix; circles, ellipses,
    // rectangles and polygons repeat their first point at the end.
    SVGPoints BuildOutline(const SVGMatrix& matrix) const;
    SVGPoints OutlineInOwnSpace() const { return BuildOutline(SVGMatrix()); }
    // The fill outline when filled and the stroke outlines when stroked;
    // a line gives its stroke outlines always. Empty for no outline.
    std::optional<SVGContourList> GetClipContours(const SVGMatrix& matrix) const;

    static SVGPoints CircleOutline(const SVGMatrix& matrix, float cx, float cy, float r);
    static SVGPoints EllipseOutline(const SVGMatrix& matrix, float cx, float cy, float rx, float ry);
    // A polyline's or polygon's points: number parts in pairs, a final
    // unpaired part ignored.
    static SVGPoints ParsePoints(std::u16string_view text);

    // Lengths by attribute: x y width height rx ry, x1 y1 x2 y2, cx cy r, cx cy rx ry.
    SVGLength lengths[6];
    // Read once per node: every use of the shape shares them.
    std::shared_ptr<const SVGPoints> points;

    // A new document: no node's numbers read yet.
    static void ForgetReadNumbers();

private:
    SVGPoints RectOutline(const SVGMatrix& matrix) const;

    int32_t kind;
    AttributeList attributes;
    SVGStyleContext style;
    // A negative size or radius: nothing is drawn.
    bool sizeError = false;
};

class SVGPathElement : public SVGTransformable, public SVGRenderable
{
public:
    void SetInheritedTransforms(const SVGTransformList& list) override { SetInheritedList(list); }
    SVGPathElement(const SVGNode& node, const SVGTransformList& inherited, const SVGStyleContext* parentStyle);

    const SVGPathSegList& get_segments() const { return *segments; }
    const AttributeList& get_attributes() const { return attributes; }
    const SVGStyleContext& get_style() const { return style; }
    SVGContourList Flatten(const SVGMatrix& matrix) const { return segments->Flatten(matrix); }
    std::optional<SVGContourList> GetClipContours(const SVGMatrix& matrix) const;

private:
    AttributeList attributes;
    SVGStyleContext style;
    // Read once per node: every use of the path shares them.
    std::shared_ptr<const SVGPathSegList> segments;
};

class SVGClipPaths
{
public:
    SVGClipPaths() = delete;

    // A chain of use elements is followed this far at most.
    static constexpr int32_t kMaxUseChain = 32;
    // Clip paths that clip their own shapes are followed this deep at most.
    static constexpr int32_t kMaxClipNesting = 32;

    // The contours of the clip path registered as id: every shape and path
    // of its subtree in user space (uses followed to what they name), and
    // its clipPathUnits text. False when the document registers no such id.
    static bool ContoursOf(const std::u16string& id, std::u16string& clipPathUnits, SVGContourList& contours);
    static std::optional<SVGContourList> ClipContoursOfNode(const SVGNode& node, const SVGMatrix& matrix);
    // The same with the clip path's own style as the shapes' parent.
    static std::optional<SVGContourList> ClipContoursOfNode(const SVGNode& node, const SVGMatrix& matrix, const SVGStyleContext* clipStyle);
};
} // namespace VectorGraphics
