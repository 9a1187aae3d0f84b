/*
 * Turns shape and path nodes into outlines, and those into stroke outlines and clip contours. An
 * element's constructor reads the attributes, resolves relative lengths and sets up the
 * transforms; the outline methods then work from that state and a matrix given by the caller. Clip
 * paths take their own route: ContoursOf walks the clip path's nodes, ClipContoursOfNode builds an
 * element for each drawable one, and ClipGeometry applies the clip rules. Two pieces of state are
 * shared across calls: the numbers read per node, kept until ForgetReadNumbers, and the stack of
 * clip paths being resolved.
 */
#include "Libraries/VectorGraphics/SVGShapes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;

namespace
{
// Length of a quarter arc's Bezier handles as a share of the radius; with it the cubic stays
// within about 0.02 percent of a true circle. A radius of 100 gives handles 55.19 long.
constexpr float kCircleControl = 0.55191505f;

// The viewport measure a percentage of each length takes: 0 the width, 1
// the height, 2 the normalised diagonal.
const int32_t kLengthAxes[6][6] = {
    {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 0}, {0, 1, 2, 0, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
};

// The names follow the order of the element kinds, as the two length tables do. A kind outside 0
// to 5 gets a neutral word instead of reading past the table.
const char16_t* KindText(int32_t kind)
{
    static const char16_t* const kNames[] = {u"rect", u"line", u"circle", u"ellipse", u"polyline", u"polygon"};
    return kind >= 0 && kind < 6 ? kNames[kind] : u"shape";
}

// The row is the kind, the column the slot in lengths, so what a slot means depends on the kind:
// slot 2 is a rect's width, a line's x2 and a circle's radius. A nullptr slot is not read. The
// last two rows are empty because polylines and polygons take a list of points instead.
const char16_t* const kLengthNames[6][6] = {
    {u"x", u"y", u"width", u"height", u"rx", u"ry"},
    {u"x1", u"y1", u"x2", u"y2", nullptr, nullptr},
    {u"cx", u"cy", u"r", nullptr, nullptr, nullptr},
    {u"cx", u"cy", u"rx", u"ry", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The control points are transformed before the curve is flattened. For an affine matrix this
// gives the same curve as transforming the result, but the subdivision then works at the size of
// the target space.
void AppendQuarter(SVGPoints& outline, const SVGMatrix& m, Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    auto at = [&](Vector2 p) { return m.TransformPoint(p.x, p.y); };
    const SVGPoints quarter = SVGBezierTessellator::CubicCurve(at(a), at(b), at(c), at(d));
    outline.insert(outline.end(), quarter.begin(), quarter.end());
}

// Shared by shapes and paths: the element's own transforms and viewport.
void SetUpTransforms(SVGTransformable& element, const AttributeList& attributes, SVGStyleContext& style)
{
    element.SetOwnList(SVGTransformList(attributes.Get(u"transform")));
    NorvaEngine::Rect viewport = style.viewport;
    const SVGMatrix m = SVGTransformable::ViewportTransform(attributes, viewport, false);
    // Appended after the own list is set: the combined list takes it only
    // when it is rebuilt from a new inherited list.
    element.AppendToOwnList(SVGTransform(m));
    // Written back so that the style carries the viewport as ViewportTransform left it. Lengths
    // that measure the viewport around the element must therefore be resolved before this function
    // runs.
    style.viewport = viewport;
}

std::optional<SVGContourList> StrokeClipContours(SVGPoints outline, const SVGStyleContext& style, int32_t closeMode)
{
    SVGContourList contours;
    contours.push_back(std::move(outline));
    return SVGFillStrokeMesher::BuildStrokeOutlinesForContours(std::move(contours), style, closeMode);
}
} // namespace

// Translates the style's cap number into the mesh utility's; anything other than 2 or 3 gives a
// butt cap.
int32_t SVGFillStrokeMesher::CapCode(int32_t lineCap)
{
    return lineCap == 2 ? SVGMeshUtility::kCapRound : lineCap == 3 ? SVGMeshUtility::kCapSquare : SVGMeshUtility::kCapButt;
}

// Translates the style's join number in the same way; a value outside 1 to 3 becomes a bevel.
int32_t SVGFillStrokeMesher::JoinCode(int32_t lineJoin)
{
    switch (lineJoin)
    {
    case 1: return SVGMeshUtility::kJoinMiter;
    case 2: return SVGMeshUtility::kJoinClippedMiter;
    case 3: return SVGMeshUtility::kJoinRound;
    default: return SVGMeshUtility::kJoinBevel;
    }
}

// Edits the outline it is given: repeated neighbours are removed from the caller's copy too, since
// a segment of no length has no direction to stroke along. A, A, B, B, C becomes A, B, C and gives
// two segments. Fewer than two points give nullopt, but two or more equal points give an empty
// list of segments.
std::optional<SVGSegments> SVGFillStrokeMesher::SegmentsOfOutline(SVGPoints& outline)
{
    if (outline.size() < 2)
        return std::nullopt;
    // One pass keeps the later of equal neighbours.
    SVGPoints kept;
    kept.reserve(outline.size());
    // Only neighbours are compared, so a closed outline keeps its last point although it equals
    // the first, and with it the closing segment. The last point has no successor and is kept
    // unconditionally.
    for (size_t i = 0; i < outline.size(); ++i)
        if (i + 1 == outline.size() || !(outline[i] == outline[i + 1]))
            kept.push_back(outline[i]);
    outline = std::move(kept);
    SVGSegments segments;
    for (size_t i = 1; i < outline.size(); ++i)
        segments.emplace_back(outline[i - 1], outline[i]);
    return segments;
}

// Builds a list from a copy, so the removal of repeated points does not reach the caller's
// outline.
std::optional<SVGContourList> SVGFillStrokeMesher::BuildStrokeOutlinesForOutline(const SVGPoints& outline, const SVGStyleContext& style, int32_t closeMode)
{
    if (outline.empty())
        return std::nullopt;
    return BuildStrokeOutlinesForContours(SVGContourList{outline}, style, closeMode);
}

// Takes the list by value because SegmentsOfOutline changes each contour. Contours of a single
// point are left out.
std::optional<SVGContourList> SVGFillStrokeMesher::BuildStrokeOutlinesForContours(SVGContourList contours, const SVGStyleContext& style, int32_t closeMode)
{
    // Written as a negated comparison so that a width that is not a number is refused along with
    // zero and negative ones.
    if (contours.empty() || !(style.get_strokeWidth() > 0.0f))
        return std::nullopt;
    std::vector<SVGSegments> paths;
    for (SVGPoints& contour : contours)
        if (contour.size() > 1)
            if (std::optional<SVGSegments> segments = SegmentsOfOutline(contour))
                paths.push_back(std::move(*segments));
    std::vector<float> dashes = style.strokeDashArray.value_or(std::vector<float>());
    // A document's dash offset is how far into the pattern the path starts;
    // the stroke builder takes where along the path the first dash starts:
    // the pattern is laid from one period or less before the path's start.
    float patternStart = style.get_strokeDashOffset();
    float period = 0.0f;
    for (float dash : dashes)
        period += std::fabs(dash);
    // An odd pattern swaps dashes and gaps on its second run, so it repeats only after two: 5 3 2
    // is laid as 5 3 2 5 3 2, with a period of 20.
    if (dashes.size() % 2 == 1)
        period *= 2.0f;
    // A zero period would make the remainder below not a number; in that case, or with infinite
    // values, the offset is passed on as it is.
    if (period > 0.0f && std::isfinite(period) && std::isfinite(patternStart))
    {
        // The result lies above minus one period and at most at zero. With a period of 10, offsets
        // of 3 and 23 both give -3; an offset of -3 first gives 3, which the step below moves to
        // -7.
        patternStart = -std::fmod(patternStart, period);
        if (patternStart > 0.0f)
            patternStart -= period;
    }
    return SVGMeshUtility::BuildStrokeOutlines(paths, JoinCode(style.strokeLineJoin), CapCode(style.strokeLineCap),
                                               style.strokeDashArray ? &dashes : nullptr, closeMode, style.get_strokeWidth(),
                                               style.get_strokeMiterLimit(), patternStart, SVGConversionState::RoundDensity());
}

namespace
{
// What a node's numbers read into (a polygon's points, a path's data), with
// the refusal its reading made, by the node's attributes, which every use
// of the node shares: a shape met at thousands of uses reads them once.
struct ReadNumbers
{
    std::shared_ptr<AttributeList::Map> attributes; // keeps the key's address taken
    // The type is erased here and restored by ReadOnce's cast. The key does not include it, so a
    // given node must be read as the same type each time.
    std::shared_ptr<const void> value;
    // Empty when the reading was not refused; otherwise it is repeated, with file and line, at
    // each later use.
    std::string refusal;
    const char* file = nullptr;
    int line = 0;
};
// Keyed by the address of the node's attribute map. Entries stay until ForgetReadNumbers.
std::map<const void*, ReadNumbers> s_ReadNumbers;

// Calls read on the first use of a node and hands out the shared result afterwards. Attributes
// without a map have no key, so they are read anew each time and not stored.
template<class T, class Read>
std::shared_ptr<const T> ReadOnce(const AttributeList& attributes, Read read)
{
    const std::shared_ptr<AttributeList::Map>& node = attributes.get_attrs();
    if (node != nullptr)
        if (const auto found = s_ReadNumbers.find(node.get()); found != s_ReadNumbers.end())
        {
            // A stored refusal is reported again, so a later use of a badly written node is
            // refused just as the first one was.
            if (!found->second.refusal.empty())
                SVGConversionLog::Refused(found->second.refusal, found->second.file, found->second.line);
            return std::static_pointer_cast<const T>(found->second.value);
        }
    ReadNumbers entry{node, nullptr, {}, nullptr, 0};
    {
        // Holds back a refusal made while reading, so that it can be stored with the value. The
        // block ends the scope before the refusal is passed on below.
        const SVGConversionLog::RefusalScope caught;
        entry.value = std::make_shared<const T>(read());
        entry.refusal = caught.Reason();
        entry.file = caught.File();
        entry.line = caught.Line();
    }
    if (!entry.refusal.empty())
        SVGConversionLog::Refused(entry.refusal, entry.file, entry.line);
    // Taken before the entry is moved into the map, which leaves entry.value empty.
    auto value = std::static_pointer_cast<const T>(entry.value);
    if (node != nullptr)
        s_ReadNumbers.emplace(node.get(), std::move(entry));
    return value;
}
} // namespace

// Also drops the map's hold on the attributes. Until this is called, a node's stored numbers are
// returned even if its attributes have since changed.
void SVGShapeElement::ForgetReadNumbers()
{
    s_ReadNumbers.clear();
}

std::u16string_view SVGShapeElement::get_tagName() const
{
    return KindText(kind);
}

// The style is built in the initialiser list because resolving the lengths needs its font size and
// viewport. The element's own transform is not applied to the stored numbers, only later through
// the matrix given to BuildOutline.
SVGShapeElement::SVGShapeElement(int32_t shapeKind, const SVGNode& node, const SVGTransformList& inherited, const SVGStyleContext* parentStyle)
    : SVGTransformable(inherited), kind(shapeKind), attributes(node.attributes),
      style(parentStyle, node.attributes, SVGStyleContext::UserSpaceOf(inherited, node.attributes))
{
    const SVGConversionLog::ElementScope element(get_tagName(), attributes.Get(u"id"));
    if (kind >= SVG_ELEMENT_RECT && kind <= SVG_ELEMENT_ELLIPSE)
        for (int32_t i = 0; i < 6; ++i)
            if (const char16_t* name = kLengthNames[kind][i])
            {
                lengths[i] = SVGLength(attributes.Get(name));
                // Relative lengths measure the viewport around the shape
                // and its font size.
                const uint16_t unit = lengths[i].get_unitType();
                // Relative units become plain numbers once, here, so the outline methods can use
                // get_value directly. A rect width of 50% in a viewport 200 wide is stored as 100.
                if (unit == SVG_LENGTHTYPE_EMS || unit == SVG_LENGTHTYPE_EXS || unit == SVG_LENGTHTYPE_PERCENTAGE)
                    lengths[i] = SVGLength(SVG_LENGTHTYPE_NUMBER, style.Resolve(lengths[i], kLengthAxes[kind][i]));
            }
    // An ellipse radius given as auto, or not given, is the other one.
    if (kind == SVG_ELEMENT_ELLIPSE)
    {
        auto isAuto = [&](const char16_t* name) {
            const std::u16string_view text = SVGAttributeText::Trim(attributes.Get(name));
            return text.empty() || ToLowerInvariant(text) == u"auto";
        };
        // The copy is of the resolved number, not the text: rx="50%" alone, in a viewport 200 wide
        // and 100 high, makes both radii 100. When both are auto, neither is copied.
        const bool rxAuto = isAuto(u"rx"), ryAuto = isAuto(u"ry");
        if (rxAuto && !ryAuto)
            lengths[2] = lengths[3];
        else if (ryAuto && !rxAuto)
            lengths[3] = lengths[2];
    }
    // A negative size is an error in the document: the shape is not drawn.
    const bool negative = (kind == SVG_ELEMENT_RECT && (lengths[2].get_value() < 0.0f || lengths[3].get_value() < 0.0f || lengths[4].get_value() < 0.0f ||
                                                        lengths[5].get_value() < 0.0f)) ||
                          (kind == SVG_ELEMENT_CIRCLE && lengths[2].get_value() < 0.0f) ||
                          (kind == SVG_ELEMENT_ELLIPSE && (lengths[2].get_value() < 0.0f || lengths[3].get_value() < 0.0f));
    if (negative)
    {
        SVGConversionLog::WarningOnce("negative size", "SVG document: a " + ToUtf8(KindText(kind)) + " has a negative size or radius; it is not drawn.");
        // Construction goes on as usual; BuildOutline then returns an empty outline, which callers
        // take as no shape.
        sizeError = true;
    }
    // The points are stored as written, before any transform, which is what lets every use of the
    // node share one list.
    if (kind == SVG_ELEMENT_POLYLINE || kind == SVG_ELEMENT_POLYGON)
        points = ReadOnce<SVGPoints>(attributes, [&] { return ParsePoints(attributes.Get(u"points")); });
    // Comes after the lengths because it replaces the style's viewport, while percentages measure
    // the viewport around the shape.
    SetUpTransforms(*this, attributes, style);
}

// Numbers are taken in pairs and a last one without a partner is dropped: "0,0 10,0 10" gives two
// points.
SVGPoints SVGShapeElement::ParsePoints(std::u16string_view text)
{
    SVGPoints result;
    const std::vector<std::u16string> parts = SVGAttributeText::SplitNumbers(text);
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        result.push_back({SVGLength(parts[i]).get_value(), SVGLength(parts[i + 1]).get_value()});
    return result;
}

// Four quarters run from the top through right, bottom and left, clockwise where y grows
// downwards. For a circle of radius 100 about the origin, the first goes from (0,-100) to (100,0)
// with handles at (55.19,-100) and (100,-55.19).
SVGPoints SVGShapeElement::EllipseOutline(const SVGMatrix& m, float cx, float cy, float rx, float ry)
{
    const float kx = kCircleControl * rx, ky = kCircleControl * ry;
    const Vector2 T{cx, cy - ry}, R{cx + rx, cy}, B{cx, cy + ry}, L{cx - rx, cy};
    SVGPoints outline;
    AppendQuarter(outline, m, T, T + Vector2{kx, 0}, R + Vector2{0, -ky}, R);
    AppendQuarter(outline, m, R, R + Vector2{0, ky}, B + Vector2{kx, 0}, B);
    AppendQuarter(outline, m, B, B + Vector2{-kx, 0}, L + Vector2{0, ky}, L);
    AppendQuarter(outline, m, L, L + Vector2{0, -ky}, T + Vector2{-kx, 0}, T);
    return outline;
}

SVGPoints SVGShapeElement::CircleOutline(const SVGMatrix& m, float cx, float cy, float r)
{
    return EllipseOutline(m, cx, cy, r, r);
}

// Returns the corners without repeating the first; BuildOutline closes the outline.
SVGPoints SVGShapeElement::RectOutline(const SVGMatrix& m) const
{
    const float x = lengths[0].get_value(), y = lengths[1].get_value(), w = lengths[2].get_value(), h = lengths[3].get_value();
    const float rx = lengths[4].get_value(), ry = lengths[5].get_value();
    auto at = [&](float px, float py) { return m.TransformPoint(px, py); };
    if (rx == 0.0f && ry == 0.0f)
        return {at(x, y), at(x + w, y), at(x + w, y + h), at(x, y + h)};
    // A radius of zero takes the other one's value, so a rect given only rx has equally rounded
    // corners both ways.
    float a = rx != 0.0f ? rx : ry, b = ry != 0.0f ? ry : rx;
    // Keeps the two arcs on a side from meeting. With a width of 100, a radius of 60 is cut to 48,
    // and the top edge still runs from 48 to 52.
    a = std::min(a, w * 0.5f - 2.0f);
    b = std::min(b, h * 0.5f - 2.0f);
    // Clockwise from the left end of the top edge, two points to a side: 0-1 top, 2-3 right, 4-5
    // bottom, 6-7 left. The arcs fill the gaps between the pairs.
    const Vector2 corners[8] = {at(x + a, y),     at(x + w - a, y), at(x + w, y + b), at(x + w, y + h - b),
                                at(x + w - a, y + h), at(x + a, y + h), at(x, y + h - b), at(x, y + b)};
    return SVGBezierTessellator::RoundedRectangleOutline(corners, a, b, TotalRotation());
}

// Gives the outline in the space m leads to. Closed kinds repeat their first point at the end;
// lines and polylines stay open. An empty result means there is nothing to draw.
SVGPoints SVGShapeElement::BuildOutline(const SVGMatrix& m) const
{
    SVGPoints outline;
    if (sizeError)
        return outline;
    switch (kind)
    {
    case SVG_ELEMENT_RECT: outline = RectOutline(m); break;
    case SVG_ELEMENT_CIRCLE: outline = CircleOutline(m, lengths[0].get_value(), lengths[1].get_value(), lengths[2].get_value()); break;
    case SVG_ELEMENT_ELLIPSE:
        outline = EllipseOutline(m, lengths[0].get_value(), lengths[1].get_value(), lengths[2].get_value(), lengths[3].get_value());
        break;
    case SVG_ELEMENT_LINE:
        return {m.TransformPoint(lengths[0].get_value(), lengths[1].get_value()), m.TransformPoint(lengths[2].get_value(), lengths[3].get_value())};
    case SVG_ELEMENT_POLYLINE:
    case SVG_ELEMENT_POLYGON:
    {
        // Simplified at each use, as work of the document's.
        if (!SVGConversionBudget::Charge(points->size()))
            return outline;
        for (const Vector2& p : *points)
            outline.push_back(m.TransformPoint(p.x, p.y));
        // This case returns by itself and misses the closing step after the switch, so a polygon
        // is closed here, before it is simplified.
        if (kind == SVG_ELEMENT_POLYGON && !outline.empty())
            outline.push_back(outline.front());
        // Without points, the last index passed to Simplify would be -1.
        if (outline.empty())
            return outline;
        // Simplified after the transform, so the tolerance is measured in the target space, not in
        // the document's units.
        return SVGCurveMath::Simplify(outline, 0, int32_t(outline.size()) - 1, SVGConversionState::Tolerance());
    }
    default: return outline;
    }
    // Only rects, circles and ellipses get this far; the other kinds have returned.
    if (!outline.empty())
        outline.push_back(outline.front());
    return outline;
}

// Gives the fill's outline first, then the outlines of the stroke. No outline at all gives
// nullopt, while a shape with neither fill nor stroke gives an empty list.
std::optional<SVGContourList> SVGShapeElement::GetClipContours(const SVGMatrix& matrix) const
{
    SVGPoints outline = BuildOutline(matrix);
    if (outline.empty())
        return std::nullopt;
    const bool open = kind == SVG_ELEMENT_LINE || kind == SVG_ELEMENT_POLYLINE;
    SVGContourList result;
    // A line encloses no area, so it adds no fill contour.
    if (kind != SVG_ELEMENT_LINE)
    {
        // Copied, because the stroke step below takes the outline over.
        if (style.HasFill())
            result.push_back(outline);
        if (!style.HasStroke())
            return result;
    }
    if (std::optional<SVGContourList> strokes = StrokeClipContours(std::move(outline), style, open ? SVGMeshUtility::kOpen : SVGMeshUtility::kClosed))
        result.insert(result.end(), strokes->begin(), strokes->end());
    return result;
}

SVGPathElement::SVGPathElement(const SVGNode& node, const SVGTransformList& inherited, const SVGStyleContext* parentStyle)
    : SVGTransformable(inherited), attributes(node.attributes), style(parentStyle, node.attributes, SVGStyleContext::UserSpaceOf(inherited, node.attributes))
{
    const SVGConversionLog::ElementScope element(u"path", attributes.Get(u"id"));
    SetUpTransforms(*this, attributes, style);
    segments = ReadOnce<SVGPathSegList>(attributes, [&] { return SVGPathSegList(attributes.Get(u"d")); });
}

// Works as the shape version does, but on several contours at once. A path can mix open and closed
// ones, so the close mode leaves it to each contour whether its ends meet.
std::optional<SVGContourList> SVGPathElement::GetClipContours(const SVGMatrix& matrix) const
{
    SVGContourList flat = Flatten(matrix);
    if (flat.empty())
        return std::nullopt;
    SVGContourList result;
    if (style.HasFill())
        result = flat;
    if (style.HasStroke())
        if (std::optional<SVGContourList> strokes = SVGFillStrokeMesher::BuildStrokeOutlinesForContours(std::move(flat), style, SVGMeshUtility::kClosedWhenEndsMeet))
            result.insert(result.end(), strokes->begin(), strokes->end());
    return result;
}

namespace
{
// The clip paths being resolved, innermost last: a clip path met again on
// the way refers to itself.
std::vector<std::u16string> s_OpenClipPaths;

// Cleans up the shape by its own clip rule first, then cuts it by the clip contours its style
// carries. An empty list means that nothing of the shape is left.
SVGContourList ClipGeometry(SVGContourList contours, const SVGStyleContext& style)
{
    if (style.clipsAll || contours.empty())
        return {};
    // A clip path's shapes count by their geometry alone, filled by their
    // clip rule (whatever their fill and stroke say).
    const int32_t rule = style.clipRule == 1 ? SVGClipperBridge::kEvenOdd : SVGClipperBridge::kNonZero;
    std::optional<SVGContourList> simple = SVGClipperBridge::SimplifyContours(contours, rule);
    if (!simple)
        return {};
    if (style.clipContours.empty())
        return std::move(*simple);
    const SVGContourListPtr clipped =
        SVGClipperBridge::IntersectContourSets(std::make_shared<SVGContourList>(std::move(*simple)), std::make_shared<SVGContourList>(style.clipContours));
    return clipped != nullptr ? *clipped : SVGContourList();
}
} // namespace

std::optional<SVGContourList> SVGClipPaths::ClipContoursOfNode(const SVGNode& start, const SVGMatrix& matrix)
{
    return ClipContoursOfNode(start, matrix, nullptr);
}

// Gives nullopt for whatever cannot clip: lines, end nodes, broken links and kinds other than
// shapes and paths. The style passed in acts as the parent of the shape's own and may be null.
std::optional<SVGContourList> SVGClipPaths::ClipContoursOfNode(const SVGNode& start, const SVGMatrix& matrix, const SVGStyleContext* clipStyle)
{
    const SVGNode* node = &start;
    // A chain of uses is followed to the shape it ends at; one that comes
    // back on itself or runs on too long gives nothing.
    std::set<const SVGNode*> seen;
    for (int32_t step = 0; node->kind == SVG_ELEMENT_USE && node->type != SVGNodeType::kEnd; ++step)
    {
        // With A using B and B using A, the second visit to A fails the insert. The step limit
        // bounds long chains that never repeat.
        if (step >= kMaxUseChain || !seen.insert(node).second)
            return std::nullopt;
        const std::u16string link = SVGDocumentReader::LinkOf(node->attributes);
        if (link.empty())
            return std::nullopt;
        const SVGNodePtr target = SVGDocumentReader::FindById(link);
        if (target == nullptr || target.get() == node)
            return std::nullopt;
        // The local reference ends with this turn of the loop, so node relies on another owner
        // keeping the target alive.
        node = target.get();
    }
    if (node->type == SVGNodeType::kEnd)
        return std::nullopt;
    if (node->kind >= SVG_ELEMENT_RECT && node->kind <= SVG_ELEMENT_POLYGON)
    {
        // Only enclosed area counts for clipping, whatever stroke the line has.
        if (node->kind == SVG_ELEMENT_LINE)
            return std::nullopt;
        // A clip shape's own transform places it within the clip path.
        const SVGShapeElement shape(node->kind, *node, SVGTransformList(), clipStyle);
        // The shape was built with an empty inherited list, so its combined matrix holds none of
        // the surrounding elements' transforms.
        SVGPoints outline = shape.BuildOutline(matrix.Multiply(shape.CombinedMatrix()));
        if (outline.empty())
            return std::nullopt;
        return ClipGeometry(SVGContourList{std::move(outline)}, shape.get_style());
    }
    if (node->kind == SVG_ELEMENT_PATH)
    {
        const SVGPathElement path(*node, SVGTransformList(), clipStyle);
        return ClipGeometry(path.Flatten(matrix.Multiply(path.CombinedMatrix())), path.get_style());
    }
    return std::nullopt;
}

// False means the reference is to be ignored: no registry, an unknown id, a cycle or too deep a
// nesting. True with nothing added means the clip path was resolved but leaves no area, so callers
// must keep the two apart. Results are appended to contours.
bool SVGClipPaths::ContoursOf(const std::u16string& id, std::u16string& clipPathUnits, SVGContourList& contours)
{
    if (!SVGDocumentReader::HasIdRegistry())
        return false;
    const SVGNodePtr node = SVGDocumentReader::FindById(id);
    if (node == nullptr)
        return false;
    // If a refers to b and b back to a, the stack holds a and b when a is asked for again, and the
    // inner request is turned down.
    if (std::find(s_OpenClipPaths.begin(), s_OpenClipPaths.end(), id) != s_OpenClipPaths.end())
    {
        SVGConversionLog::WarningOnce("clip cycle", "SVG document: the clip path '" + ToUtf8(id) +
                                                        "' is reached again through its own clip-path references; that reference is ignored.");
        return false;
    }
    if (s_OpenClipPaths.size() >= size_t(kMaxClipNesting))
    {
        SVGConversionLog::WarningOnce("clip nesting", "SVG document: clip paths refer to each other more than " + std::to_string(kMaxClipNesting) +
                                                          " deep at '" + ToUtf8(id) + "'; the inner reference is ignored.");
        return false;
    }
    // Pushed before the styles below are built, because a style with a clip path of its own can
    // lead back into this function.
    s_OpenClipPaths.push_back(id);
    struct Close
    {
        // Runs on each way out, the early return included. A leftover id would make later
        // references to this clip path look like a cycle.
        ~Close() { s_OpenClipPaths.pop_back(); }
    } close;
    // Only handed on: the contours are built with an identity matrix, so scaling them to these
    // units is left to the caller.
    clipPathUnits = node->attributes.Get(u"clipPathUnits");
    // The clip path's own properties (its clip rule, a clip path of its
    // own) reach its shapes as their parent's.
    const SVGStyleContext clipStyle(nullptr, node->attributes);
    if (clipStyle.clipsAll)
        return true;
    // Gathered apart from the caller's list, so the union below covers this clip path's shapes
    // alone.
    SVGContourList all;
    for (const SVGNodePtr& listed : SVGDocumentReader::Flatten(node))
        if (listed.get() != node.get())
            if (std::optional<SVGContourList> found = ClipContoursOfNode(*listed, SVGMatrix(), &clipStyle))
                all.insert(all.end(), found->begin(), found->end());
    // Each shape's outlines wind one way and their holes the other, so
    // the non-zero rule over all of them is their union.
    if (!all.empty())
        if (std::optional<SVGContourList> united = SVGClipperBridge::SimplifyContours(all, SVGClipperBridge::kNonZero))
            contours.insert(contours.end(), united->begin(), united->end());
    return true;
}
} // namespace VectorGraphics
