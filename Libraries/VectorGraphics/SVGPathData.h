#pragma once
// Path data of the SVG document model: the nineteen segment kinds of the
// SVG path-segment model with their points made absolute, the segment list
// a path's data attribute is read into (implicit repeats, closing lines,
// smooth reflections) and the flattening of a list into contours through a
// matrix at the conversion's tolerance.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"

namespace VectorGraphics
{
enum SVGPathSegType : uint16_t
{
    PATHSEG_UNKNOWN = 0,
    PATHSEG_CLOSEPATH = 1,
    PATHSEG_MOVETO_ABS = 2,
    PATHSEG_MOVETO_REL = 3,
    PATHSEG_LINETO_ABS = 4,
    PATHSEG_LINETO_REL = 5,
    PATHSEG_CURVETO_CUBIC_ABS = 6,
    PATHSEG_CURVETO_CUBIC_REL = 7,
    PATHSEG_CURVETO_QUADRATIC_ABS = 8,
    PATHSEG_CURVETO_QUADRATIC_REL = 9,
    PATHSEG_ARC_ABS = 10,
    PATHSEG_ARC_REL = 11,
    PATHSEG_LINETO_HORIZONTAL_ABS = 12,
    PATHSEG_LINETO_HORIZONTAL_REL = 13,
    PATHSEG_LINETO_VERTICAL_ABS = 14,
    PATHSEG_LINETO_VERTICAL_REL = 15,
    PATHSEG_CURVETO_CUBIC_SMOOTH_ABS = 16,
    PATHSEG_CURVETO_CUBIC_SMOOTH_REL = 17,
    PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS = 18,
    PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL = 19,
};

class SVGPathSegList;

// One segment of the path-segment model, the base of one class per kind.
// Every segment stores its points already made absolute: the relative kinds
// differ from the absolute ones only in how their constructors compute them.
class SVGPathSeg
{
public:
    virtual ~SVGPathSeg() = default;
    SVGPathSeg(const SVGPathSeg&) = delete;
    SVGPathSeg& operator=(const SVGPathSeg&) = delete;

    uint16_t get_type() const { return type; }
    // The place in the owning list; -1 until the segment is appended.
    int32_t get_index() const { return index; }
    void set_index(int32_t value) { index = value; }
    NorvaEngine::Vector2 get_endPoint() const { return endPoint; }
    NorvaEngine::Vector2 get_startPoint() const { return startPoint; }
    void set_endPoint(NorvaEngine::Vector2 value) { endPoint = value; }
    // Keeps previous and starts where it ends (the parser never calls it).
    void set_previous(const SVGPathSeg* value);
    void set_owner(const SVGPathSegList* value) { owner = value; }
    // The owner's segment before this one; null at its start or unowned.
    const SVGPathSeg* GetPreviousSegment() const;
    bool IsMove() const { return type == PATHSEG_MOVETO_ABS || type == PATHSEG_MOVETO_REL; }

protected:
    SVGPathSeg(uint16_t type, NorvaEngine::Vector2 start, NorvaEngine::Vector2 end) : type(type), endPoint(end), startPoint(start) {}

private:
    uint16_t type;
    int32_t index = -1;
    const SVGPathSeg* previous = nullptr;
    NorvaEngine::Vector2 endPoint;
    NorvaEngine::Vector2 startPoint;
    const SVGPathSegList* owner = nullptr;
};

// Kinds with no points but their ends. Each constructor takes the point
// the segment starts at (the previous segment's end) and its numbers as
// the path data writes them.
class SVGPathSegClosePath final : public SVGPathSeg
{
public:
    // Back to where the subpath began.
    SVGPathSegClosePath(NorvaEngine::Vector2 start, NorvaEngine::Vector2 subpathStart) : SVGPathSeg(PATHSEG_CLOSEPATH, start, subpathStart) {}
};

class SVGPathSegMovetoAbs final : public SVGPathSeg
{
public:
    SVGPathSegMovetoAbs(NorvaEngine::Vector2 start, NorvaEngine::Vector2 to) : SVGPathSeg(PATHSEG_MOVETO_ABS, start, to) {}
};

class SVGPathSegMovetoRel final : public SVGPathSeg
{
public:
    SVGPathSegMovetoRel(NorvaEngine::Vector2 start, NorvaEngine::Vector2 by) : SVGPathSeg(PATHSEG_MOVETO_REL, start, start + by) {}
};

class SVGPathSegLinetoAbs final : public SVGPathSeg
{
public:
    SVGPathSegLinetoAbs(NorvaEngine::Vector2 start, NorvaEngine::Vector2 to) : SVGPathSeg(PATHSEG_LINETO_ABS, start, to) {}
};

class SVGPathSegLinetoRel final : public SVGPathSeg
{
public:
    SVGPathSegLinetoRel(NorvaEngine::Vector2 start, NorvaEngine::Vector2 by) : SVGPathSeg(PATHSEG_LINETO_REL, start, start + by) {}
};

class SVGPathSegLinetoHorizontalAbs final : public SVGPathSeg
{
public:
    SVGPathSegLinetoHorizontalAbs(NorvaEngine::Vector2 start, float x) : SVGPathSeg(PATHSEG_LINETO_HORIZONTAL_ABS, start, {x, start.y}) {}
};

class SVGPathSegLinetoHorizontalRel final : public SVGPathSeg
{
public:
    SVGPathSegLinetoHorizontalRel(NorvaEngine::Vector2 start, float dx) : SVGPathSeg(PATHSEG_LINETO_HORIZONTAL_REL, start, {start.x + dx, start.y}) {}
};

class SVGPathSegLinetoVerticalAbs final : public SVGPathSeg
{
public:
    SVGPathSegLinetoVerticalAbs(NorvaEngine::Vector2 start, float y) : SVGPathSeg(PATHSEG_LINETO_VERTICAL_ABS, start, {start.x, y}) {}
};

class SVGPathSegLinetoVerticalRel final : public SVGPathSeg
{
public:
    SVGPathSegLinetoVerticalRel(NorvaEngine::Vector2 start, float dy) : SVGPathSeg(PATHSEG_LINETO_VERTICAL_REL, start, {start.x, start.y + dy}) {}
};

// The four cubic kinds; smooth kinds and the flattener reach the control
// points only through these two operations.
class SVGPathSegCurvetoCubic : public SVGPathSeg
{
public:
    virtual NorvaEngine::Vector2 get_control1() const = 0;
    virtual NorvaEngine::Vector2 get_control2() const = 0;

protected:
    using SVGPathSeg::SVGPathSeg;
};

// The absolute control points every cubic kind stores.
class SVGPathSegCubicControls : public SVGPathSegCurvetoCubic
{
public:
    NorvaEngine::Vector2 get_control1() const override { return control1; }
    NorvaEngine::Vector2 get_control2() const override { return control2; }

protected:
    SVGPathSegCubicControls(uint16_t type, NorvaEngine::Vector2 start, NorvaEngine::Vector2 c1, NorvaEngine::Vector2 c2, NorvaEngine::Vector2 end)
        : SVGPathSegCurvetoCubic(type, start, end), control1(c1), control2(c2)
    {
    }
    // A smooth curve's first control point: the previous cubic's second
    // one mirrored about start, or start itself after any other segment.
    static NorvaEngine::Vector2 Reflected(const SVGPathSeg* previous, NorvaEngine::Vector2 start);

private:
    NorvaEngine::Vector2 control1, control2;
};

class SVGPathSegCurvetoCubicAbs final : public SVGPathSegCubicControls
{
public:
    SVGPathSegCurvetoCubicAbs(NorvaEngine::Vector2 start, NorvaEngine::Vector2 c1, NorvaEngine::Vector2 c2, NorvaEngine::Vector2 end)
        : SVGPathSegCubicControls(PATHSEG_CURVETO_CUBIC_ABS, start, c1, c2, end)
    {
    }
};

class SVGPathSegCurvetoCubicRel final : public SVGPathSegCubicControls
{
public:
    SVGPathSegCurvetoCubicRel(NorvaEngine::Vector2 start, NorvaEngine::Vector2 c1, NorvaEngine::Vector2 c2, NorvaEngine::Vector2 end)
        : SVGPathSegCubicControls(PATHSEG_CURVETO_CUBIC_REL, start, start + c1, start + c2, start + end)
    {
    }
};

class SVGPathSegCurvetoCubicSmoothAbs final : public SVGPathSegCubicControls
{
public:
    SVGPathSegCurvetoCubicSmoothAbs(const SVGPathSeg* previous, NorvaEngine::Vector2 start, NorvaEngine::Vector2 c2, NorvaEngine::Vector2 end)
        : SVGPathSegCubicControls(PATHSEG_CURVETO_CUBIC_SMOOTH_ABS, start, Reflected(previous, start), c2, end)
    {
    }
};

class SVGPathSegCurvetoCubicSmoothRel final : public SVGPathSegCubicControls
{
public:
    SVGPathSegCurvetoCubicSmoothRel(const SVGPathSeg* previous, NorvaEngine::Vector2 start, NorvaEngine::Vector2 c2, NorvaEngine::Vector2 end)
        : SVGPathSegCubicControls(PATHSEG_CURVETO_CUBIC_SMOOTH_REL, start, Reflected(previous, start), start + c2, start + end)
    {
    }
};

// The four quadratic kinds, reached through their one control point.
class SVGPathSegCurvetoQuadratic : public SVGPathSeg
{
public:
    virtual NorvaEngine::Vector2 get_control() const = 0;

protected:
    using SVGPathSeg::SVGPathSeg;
};

// The absolute control point every quadratic kind stores.
class SVGPathSegQuadraticControl : public SVGPathSegCurvetoQuadratic
{
public:
    NorvaEngine::Vector2 get_control() const override { return control; }

protected:
    SVGPathSegQuadraticControl(uint16_t type, NorvaEngine::Vector2 start, NorvaEngine::Vector2 c, NorvaEngine::Vector2 end)
        : SVGPathSegCurvetoQuadratic(type, start, end), control(c)
    {
    }
    // The previous quadratic's control point mirrored about start, or start.
    static NorvaEngine::Vector2 Reflected(const SVGPathSeg* previous, NorvaEngine::Vector2 start);

private:
    NorvaEngine::Vector2 control;
};

class SVGPathSegCurvetoQuadraticAbs final : public SVGPathSegQuadraticControl
{
public:
    SVGPathSegCurvetoQuadraticAbs(NorvaEngine::Vector2 start, NorvaEngine::Vector2 c, NorvaEngine::Vector2 end)
        : SVGPathSegQuadraticControl(PATHSEG_CURVETO_QUADRATIC_ABS, start, c, end)
    {
    }
};

class SVGPathSegCurvetoQuadraticRel final : public SVGPathSegQuadraticControl
{
public:
    SVGPathSegCurvetoQuadraticRel(NorvaEngine::Vector2 start, NorvaEngine::Vector2 c, NorvaEngine::Vector2 end)
        : SVGPathSegQuadraticControl(PATHSEG_CURVETO_QUADRATIC_REL, start, start + c, start + end)
    {
    }
};

class SVGPathSegCurvetoQuadraticSmoothAbs final : public SVGPathSegQuadraticControl
{
public:
    SVGPathSegCurvetoQuadraticSmoothAbs(const SVGPathSeg* previous, NorvaEngine::Vector2 start, NorvaEngine::Vector2 end)
        : SVGPathSegQuadraticControl(PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS, start, Reflected(previous, start), end)
    {
    }
};

class SVGPathSegCurvetoQuadraticSmoothRel final : public SVGPathSegQuadraticControl
{
public:
    SVGPathSegCurvetoQuadraticSmoothRel(const SVGPathSeg* previous, NorvaEngine::Vector2 start, NorvaEngine::Vector2 end)
        : SVGPathSegQuadraticControl(PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL, start, Reflected(previous, start), start + end)
    {
    }
};

// The ellipse both arc kinds store: radii, x-axis rotation in degrees and
// the two flags.
class SVGPathSegArcShape : public SVGPathSeg
{
public:
    float get_r1() const { return radiusX; }
    float get_r2() const { return radiusY; }
    float get_angle() const { return angle; }
    bool get_largeArcFlag() const { return largeArc; }
    bool get_sweepFlag() const { return sweep; }

protected:
    SVGPathSegArcShape(uint16_t type, NorvaEngine::Vector2 start, NorvaEngine::Vector2 end, float r1, float r2, float rotation, bool largeArcFlag,
                       bool sweepFlag)
        : SVGPathSeg(type, start, end), radiusX(r1), radiusY(r2), angle(rotation), largeArc(largeArcFlag), sweep(sweepFlag)
    {
    }

private:
    float radiusX, radiusY, angle;
    bool largeArc, sweep;
};

class SVGPathSegArcAbs final : public SVGPathSegArcShape
{
public:
    SVGPathSegArcAbs(NorvaEngine::Vector2 start, float r1, float r2, float rotation, bool largeArcFlag, bool sweepFlag, NorvaEngine::Vector2 end)
        : SVGPathSegArcShape(PATHSEG_ARC_ABS, start, end, r1, r2, rotation, largeArcFlag, sweepFlag)
    {
    }
};

class SVGPathSegArcRel final : public SVGPathSegArcShape
{
public:
    SVGPathSegArcRel(NorvaEngine::Vector2 start, float r1, float r2, float rotation, bool largeArcFlag, bool sweepFlag, NorvaEngine::Vector2 end)
        : SVGPathSegArcShape(PATHSEG_ARC_REL, start, start + end, r1, r2, rotation, largeArcFlag, sweepFlag)
    {
    }
};

class SVGPathSegList
{
public:
    // Segments one path's data makes at most; a longer path is refused.
    static constexpr size_t kMaxSegments = 262144;
    // Points its flattening makes at most before simplification.
    static constexpr size_t kMaxFlattenedPoints = 4 * kMaxKernelPoints;

    SVGPathSegList() = default;
    // The data attribute's commands; an empty list, with a logged error,
    // for data that would make more than kMaxSegments segments.
    explicit SVGPathSegList(std::u16string_view data);
    // The segments move with their list and name it their owner.
    SVGPathSegList(SVGPathSegList&& other) noexcept;
    SVGPathSegList& operator=(SVGPathSegList&& other) noexcept;

    int32_t get_count() const { return int32_t(segments.size()); }
    void Clear() { segments.clear(); }
    // Null for an index out of range.
    const SVGPathSeg* GetItem(int32_t index) const;
    const SVGPathSeg* LastItem() const { return segments.empty() ? nullptr : segments.back().get(); }
    // Takes the segment, numbers it and becomes its owner.
    const SVGPathSeg& AppendItem(std::unique_ptr<SVGPathSeg> segment);

    // Contours through matrix: moves start contours (a run of moves draws
    // as one), curves and arcs are flattened at the conversion's tolerance,
    // contours of three or more points are simplified. Empty, with a logged
    // error, when the flattening would pass kMaxFlattenedPoints.
    SVGContourList Flatten(const SVGMatrix& matrix) const;

private:
    std::vector<std::unique_ptr<SVGPathSeg>> segments;
};
} // namespace VectorGraphics
