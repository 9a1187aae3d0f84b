/*
 * Parses path data into a list of typed segments and flattens that list into contours of points.
 * The constructor splits the text into commands, reads each command's numbers and appends one
 * segment for every full set, each starting where the one before ended. The list owns its
 * segments, and each keeps its index and a pointer back to the list, through which it finds its
 * predecessor. Flatten then walks the segments in order, transforms their points, tessellates
 * curves and simplifies the contours with the tolerance SVGConversionState holds, so that state
 * must be set up first. Both stages stop at a size limit and then yield nothing instead of a
 * partial result.
 */
#include "Libraries/VectorGraphics/SVGPathData.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"

#include <cmath>
#include <string>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;

namespace
{
// One row of the command table: size is how many numbers a single segment takes, and letter is the
// upper-case form.
struct Command
{
    char16_t letter;
    size_t size;
    uint16_t absolute, relative;
};

// Gives a row of a static table, so the pointer stays valid. Z has no row, since it takes no
// numbers and the constructor handles it before asking.
const Command* CommandOf(char16_t letter)
{
    static const Command kCommands[] = {
        {u'M', 2, PATHSEG_MOVETO_ABS, PATHSEG_MOVETO_REL},
        {u'L', 2, PATHSEG_LINETO_ABS, PATHSEG_LINETO_REL},
        {u'H', 1, PATHSEG_LINETO_HORIZONTAL_ABS, PATHSEG_LINETO_HORIZONTAL_REL},
        {u'V', 1, PATHSEG_LINETO_VERTICAL_ABS, PATHSEG_LINETO_VERTICAL_REL},
        {u'C', 6, PATHSEG_CURVETO_CUBIC_ABS, PATHSEG_CURVETO_CUBIC_REL},
        {u'S', 4, PATHSEG_CURVETO_CUBIC_SMOOTH_ABS, PATHSEG_CURVETO_CUBIC_SMOOTH_REL},
        {u'Q', 4, PATHSEG_CURVETO_QUADRATIC_ABS, PATHSEG_CURVETO_QUADRATIC_REL},
        {u'T', 2, PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS, PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL},
        {u'A', 7, PATHSEG_ARC_ABS, PATHSEG_ARC_REL},
    };
    // Both cases share a row; the caller still has the original letter to choose between absolute
    // and relative.
    const char16_t upper = letter >= u'a' && letter <= u'z' ? char16_t(letter - u'a' + u'A') : letter;
    for (const Command& command : kCommands)
        if (command.letter == upper)
            return &command;
    return nullptr;
}

// A segment of the given kind after current (null at the path's start),
// from its numbers as the path data writes them.
std::unique_ptr<SVGPathSeg> MakeSegment(uint16_t type, const SVGPathSeg* current, const float* n)
{
    // With nothing before it a segment starts at the origin, so a leading "m5 5" lands on (5, 5)
    // just as "M5 5" does.
    const Vector2 s = current != nullptr ? current->get_endPoint() : Vector2{};
    // Numbers i and i + 1 as a point; the one-number kinds take n[0] itself.
    auto point = [n](size_t i) { return Vector2{n[i], n[i + 1]}; };
    // Reads n without a length check: the caller must supply as many numbers as the command's
    // size, for example seven for an arc. The smooth kinds also get the preceding segment, since
    // their first control point depends on it.
    switch (type)
    {
    case PATHSEG_MOVETO_ABS: return std::make_unique<SVGPathSegMovetoAbs>(s, point(0));
    case PATHSEG_MOVETO_REL: return std::make_unique<SVGPathSegMovetoRel>(s, point(0));
    case PATHSEG_LINETO_ABS: return std::make_unique<SVGPathSegLinetoAbs>(s, point(0));
    case PATHSEG_LINETO_REL: return std::make_unique<SVGPathSegLinetoRel>(s, point(0));
    case PATHSEG_LINETO_HORIZONTAL_ABS: return std::make_unique<SVGPathSegLinetoHorizontalAbs>(s, n[0]);
    case PATHSEG_LINETO_HORIZONTAL_REL: return std::make_unique<SVGPathSegLinetoHorizontalRel>(s, n[0]);
    case PATHSEG_LINETO_VERTICAL_ABS: return std::make_unique<SVGPathSegLinetoVerticalAbs>(s, n[0]);
    case PATHSEG_LINETO_VERTICAL_REL: return std::make_unique<SVGPathSegLinetoVerticalRel>(s, n[0]);
    case PATHSEG_CURVETO_CUBIC_ABS: return std::make_unique<SVGPathSegCurvetoCubicAbs>(s, point(0), point(2), point(4));
    case PATHSEG_CURVETO_CUBIC_REL: return std::make_unique<SVGPathSegCurvetoCubicRel>(s, point(0), point(2), point(4));
    case PATHSEG_CURVETO_CUBIC_SMOOTH_ABS: return std::make_unique<SVGPathSegCurvetoCubicSmoothAbs>(current, s, point(0), point(2));
    case PATHSEG_CURVETO_CUBIC_SMOOTH_REL: return std::make_unique<SVGPathSegCurvetoCubicSmoothRel>(current, s, point(0), point(2));
    case PATHSEG_CURVETO_QUADRATIC_ABS: return std::make_unique<SVGPathSegCurvetoQuadraticAbs>(s, point(0), point(2));
    case PATHSEG_CURVETO_QUADRATIC_REL: return std::make_unique<SVGPathSegCurvetoQuadraticRel>(s, point(0), point(2));
    case PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS: return std::make_unique<SVGPathSegCurvetoQuadraticSmoothAbs>(current, s, point(0));
    case PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL: return std::make_unique<SVGPathSegCurvetoQuadraticSmoothRel>(current, s, point(0));
    // Flags count only when written exactly as 1.
    case PATHSEG_ARC_ABS: return std::make_unique<SVGPathSegArcAbs>(s, n[0], n[1], n[2], n[3] == 1.0f, n[4] == 1.0f, point(5));
    case PATHSEG_ARC_REL: return std::make_unique<SVGPathSegArcRel>(s, n[0], n[1], n[2], n[3] == 1.0f, n[4] == 1.0f, point(5));
    default: return nullptr;
    }
}
} // namespace

// Null clears the link but leaves the start point as it was.
void SVGPathSeg::set_previous(const SVGPathSeg* value)
{
    previous = value;
    if (value != nullptr)
        startPoint = value->get_endPoint();
}

const SVGPathSeg* SVGPathSeg::GetPreviousSegment() const
{
    // For the first segment this asks for index -1, which GetItem answers with null.
    return owner != nullptr ? owner->GetItem(index - 1) : nullptr;
}

// Mirrors the earlier curve's second control point through start, so the two curves join without a
// corner: start (10, 0) and control (8, 3) give (12, -3). After anything but a cubic, or after
// null, the control point is start itself.
Vector2 SVGPathSegCubicControls::Reflected(const SVGPathSeg* previous, Vector2 start)
{
    const auto* cubic = dynamic_cast<const SVGPathSegCurvetoCubic*>(previous);
    return cubic != nullptr ? start + (start - cubic->get_control2()) : start;
}

// The same mirroring for quadratics, and only after a quadratic; a cubic before it does not count.
Vector2 SVGPathSegQuadraticControl::Reflected(const SVGPathSeg* previous, Vector2 start)
{
    const auto* quadratic = dynamic_cast<const SVGPathSegCurvetoQuadratic*>(previous);
    return quadratic != nullptr ? start + (start - quadratic->get_control()) : start;
}

const SVGPathSeg* SVGPathSegList::GetItem(int32_t index) const
{
    // The range test comes before the cast, since a negative index would turn into a huge size_t.
    // The list keeps ownership of what it returns.
    return index >= 0 && index < get_count() ? segments[size_t(index)].get() : nullptr;
}

SVGPathSegList::SVGPathSegList(SVGPathSegList&& other) noexcept : segments(std::move(other.segments))
{
    // Moving the vector leaves the segments at their addresses, but each still names the old list
    // as its owner; without this, GetPreviousSegment would search the emptied list.
    for (const std::unique_ptr<SVGPathSeg>& segment : segments)
        segment->set_owner(this);
}

SVGPathSegList& SVGPathSegList::operator=(SVGPathSegList&& other) noexcept
{
    // Moving a vector onto itself may lose its contents.
    if (this != &other)
    {
        segments = std::move(other.segments);
        for (const std::unique_ptr<SVGPathSeg>& segment : segments)
            segment->set_owner(this);
    }
    return *this;
}

namespace
{
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsPathSeparator(char16_t c)
{
    // Commas and blanks are interchangeable and may repeat, so "1,,2" reads as 1 and 2.
    return c == u' ' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The numbers of one command's arguments as path data writes them: signs
// and decimal points also start a number ("10-5", "0.5.5"), and the two
// flags of an arc are one digit each, so "0110 10" reads as 0, 1, 10, 10
// (a flag written as a longer number, "1.0", is read as that number).
// False at the first text that is no number, with the numbers before it.
bool ReadPathNumbers(std::u16string_view text, bool arc, std::vector<float>& numbers)
{
    size_t i = 0;
    while (true)
    {
        while (i < text.size() && IsPathSeparator(text[i]))
            ++i;
        if (i >= text.size())
            return true;
        // The place within a set of seven arc numbers, where 3 and 4 are the flags. It relies on
        // numbers starting empty, and stays right when one command holds several arcs.
        const size_t slot = numbers.size() % 7;
        const bool flagDigit = text[i] == u'0' || text[i] == u'1';
        // A point or exponent after the digit means an ordinary number, so the one-digit reading
        // is skipped.
        const bool numberFollows = i + 1 < text.size() && (text[i + 1] == u'.' || text[i + 1] == u'e' || text[i + 1] == u'E');
        if (arc && (slot == 3 || slot == 4) && flagDigit && !numberFollows)
        {
            numbers.push_back(text[i] == u'1' ? 1.0f : 0.0f);
            ++i;
            continue;
        }
        const size_t start = i;
        if (text[i] == u'+' || text[i] == u'-')
            ++i;
        // Counts digits on both sides of the point: "5." and ".5" pass, while "." or a lone sign
        // has none and ends the reading.
        size_t digits = 0;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
        if (i < text.size() && text[i] == u'.')
        {
            ++i;
            while (i < text.size() && IsDigit(text[i]))
                ++i, ++digits;
        }
        if (digits == 0)
            return false;
        if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
        {
            // Looks ahead with a separate index, so the exponent is taken only if a digit follows.
            // In "2e" the number is 2, and the next round fails at the "e".
            size_t e = i + 1;
            if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
                ++e;
            if (e < text.size() && IsDigit(text[e]))
            {
                i = e;
                while (i < text.size() && IsDigit(text[i]))
                    ++i;
            }
        }
        float value = 0.0f;
        // A value too large for a float, such as "1e999", stops the reading like text that is no
        // number.
        if (!ParseInvariantFloat(text.substr(start, i - start), value) || !std::isfinite(value))
            return false;
        numbers.push_back(value);
    }
}
} // namespace

// Takes over a segment that must not be null. The reference stays good while the list grows,
// because the segment itself lives on the heap.
const SVGPathSeg& SVGPathSegList::AppendItem(std::unique_ptr<SVGPathSeg> segment)
{
    // The count before the push is the new segment's index, so this has to come first.
    segment->set_index(get_count());
    segment->set_owner(this);
    segments.push_back(std::move(segment));
    return *segments.back();
}

SVGPathSegList::SVGPathSegList(std::u16string_view data)
{
    std::vector<char16_t> commands;
    std::vector<std::u16string> arguments;
    SVGAttributeText::SplitPathData(data, commands, arguments);
    // The reservation is capped, so a long run of command letters cannot claim more than the limit
    // up front.
    segments.reserve(std::min(commands.size(), kMaxSegments));
    // Indices, not pointers: the list grows while they are held.
    int32_t current = -1, subpathStart = -1;
    // Every drawn or moved segment comes through here and becomes the current one; the first after
    // subpathStart was set to -1 also becomes the place a later Z returns to.
    auto append = [&](std::unique_ptr<SVGPathSeg> segment) {
        if (segment == nullptr)
            return;
        AppendItem(std::move(segment));
        current = get_count() - 1;
        if (subpathStart < 0)
            subpathStart = current;
    };
    auto refuse = [&] {
        SVGConversionLog::Refused("SVG path: its data makes more than " + std::to_string(kMaxSegments) + " segments.");
        // Drops what was read so far, so an oversized path draws nothing instead of its first
        // part.
        segments.clear();
    };
    for (size_t c = 0; c < commands.size(); ++c)
    {
        if (segments.size() > kMaxSegments)
        {
            refuse();
            return;
        }
        const char16_t letter = commands[c];
        if (letter == u'Z' || letter == u'z')
        {
            // Closing adds a real line back to the subpath's start and then a close marker: "M5 5
            // L9 5 Z" holds a move, lines to (9, 5) and (5, 5), and the marker. A second Z in a
            // row adds only a marker.
            if (subpathStart >= 0 && !segments.empty())
            {
                const Vector2 target = segments[size_t(subpathStart)]->get_endPoint();
                const float numbers[] = {target.x, target.y};
                append(MakeSegment(PATHSEG_LINETO_ABS, GetItem(current), numbers));
            }
            // Goes around append, so current stays on the closing line and the next command starts
            // from that line's end.
            if (!segments.empty())
                AppendItem(std::make_unique<SVGPathSegClosePath>(segments.back()->get_endPoint(), segments.front()->get_endPoint()));
            subpathStart = -1;
            continue;
        }
        const Command* command = CommandOf(letter);
        // A letter without a row is skipped with its numbers; the commands after it still count.
        if (command == nullptr)
            continue;
        std::vector<float> numbers;
        const bool readable = ReadPathNumbers(arguments[c], command->letter == u'A', numbers);
        if (!readable)
        {
            // As a viewer draws such a path: up to the error, and no further.
            SVGConversionLog::WarningOnce("path number", "SVG path: its data holds '" + ToUtf8(SVGAttributeText::Trim(arguments[c])) +
                                                             "', which is no list of numbers; the path is drawn up to there.");
            // Cuts back to whole sets: "L10 20 30 x" leaves three numbers, 3 - 3 % 2 = 2, so the
            // line to (10, 20) is kept.
            numbers.resize(numbers.size() - numbers.size() % command->size);
        }
        // Too few numbers for one segment skip the command if the text was readable, and end the
        // path if it was not.
        if (numbers.size() < command->size)
        {
            if (!readable)
                return;
            continue;
        }
        const bool relative = letter >= u'a' && letter <= u'z';
        if (command->letter == u'M')
        {
            const SVGPathSeg* last = GetItem(current);
            // A move after a drawing segment opens a new subpath. Without this, the Z in "M0 0 L9
            // 0 M5 5 L9 9 Z" would draw back to (0, 0) instead of (5, 5).
            if (last == nullptr || !(last->get_type() == PATHSEG_CLOSEPATH || last->IsMove()))
                subpathStart = -1;
        }
        // Each full set makes one segment and a remainder is dropped, so "L1 2 3" uses only 1 and
        // 2. Further pairs after an M become moves as well, with the subpath still starting at the
        // first; Flatten keeps such a run in one contour, so it draws like a line.
        for (size_t at = 0; at + command->size <= numbers.size(); at += command->size)
        {
            // Tested for every set, since a single command can carry any number of them.
            if (segments.size() > kMaxSegments)
            {
                refuse();
                return;
            }
            // The current segment is looked up afresh each time, so a relative set counts from the
            // end of the set before it.
            append(MakeSegment(relative ? command->relative : command->absolute, GetItem(current), numbers.data() + at));
        }
        // The whole sets before the unreadable text are in by now; later commands are left out.
        if (!readable)
            return;
    }
}

// An empty result can mean a path without points, a spent budget or too many points; the caller
// cannot tell these apart.
SVGContourList SVGPathSegList::Flatten(const SVGMatrix& matrix) const
{
    // Walking the segments is the document's work, refused before it is
    // done once the budget is spent.
    if (!SVGConversionBudget::Charge(segments.size()))
        return {};
    SVGContourList output;
    SVGPoints points;
    // Counts finished contours only; the open one is still in points and has to be added when
    // comparing with the limit.
    size_t total = 0;
    uint16_t lastType = PATHSEG_UNKNOWN;
    auto finish = [&] {
        if (!points.empty())
        {
            total += points.size();
            output.push_back(std::move(points));
            // A moved-from vector has no promised contents, so it is cleared before the next
            // contour uses it.
            points.clear();
        }
    };
    // Applied before tessellation, so curves are divided at the size they end up with.
    auto at = [&](Vector2 p) { return matrix.TransformPoint(p.x, p.y); };
    for (const std::unique_ptr<SVGPathSeg>& segment : segments)
    {
        // Checked ahead of each segment, so a long path stops soon after passing the limit instead
        // of being flattened to its end.
        if (total + points.size() > kMaxFlattenedPoints)
        {
            SVGConversionLog::Refused("SVG path: its outline flattens into more than " + std::to_string(kMaxFlattenedPoints) + " points.");
            return {};
        }
        const SVGPathSeg& seg = *segment;
        const uint16_t type = seg.get_type();
        if (type == PATHSEG_CLOSEPATH)
            finish();
        else if (seg.IsMove())
        {
            // After a close the contour is already finished, and after another move the points
            // belong to the same run: "M0 0 10 10" stays one contour of two points.
            if (!(lastType == PATHSEG_CLOSEPATH || lastType == PATHSEG_MOVETO_ABS || lastType == PATHSEG_MOVETO_REL))
                finish();
            points.push_back(at(seg.get_endPoint()));
        }
        else if (const auto* cubic = dynamic_cast<const SVGPathSegCurvetoCubic*>(&seg))
        {
            // A curve starts from the segment's own start point, not from the last point
            // collected.
            const SVGPoints curve = SVGBezierTessellator::CubicCurve(at(seg.get_startPoint()), at(cubic->get_control1()), at(cubic->get_control2()),
                                                                     at(seg.get_endPoint()));
            points.insert(points.end(), curve.begin(), curve.end());
        }
        else if (const auto* quadratic = dynamic_cast<const SVGPathSegCurvetoQuadratic*>(&seg))
        {
            const SVGPoints curve = SVGBezierTessellator::QuadraticCurve(at(seg.get_startPoint()), at(quadratic->get_control()), at(seg.get_endPoint()));
            points.insert(points.end(), curve.begin(), curve.end());
        }
        else if (const auto* arc = dynamic_cast<const SVGPathSegArcShape*>(&seg))
        {
            const Vector2 from = at(seg.get_startPoint()), to = at(seg.get_endPoint());
            const SVGPoints curve = SVGBezierTessellator::EllipticalArc(arc->get_largeArcFlag() ? 1 : 0, arc->get_sweepFlag() ? 1 : 0, from.x, from.y,
                                                                        arc->get_r1(), arc->get_r2(), arc->get_angle(), to.x, to.y);
            points.insert(points.end(), curve.begin(), curve.end());
        }
        else if (type != PATHSEG_UNKNOWN)
            points.push_back(at(seg.get_endPoint()));
        // Remembered for the next move and for the end of the path, which both need to know
        // whether a contour is still open.
        lastType = type;
    }
    // An open subpath at the end has no close marker to finish it.
    if (lastType != PATHSEG_CLOSEPATH)
        finish();
    // The check in the loop runs before a segment's points are added, so those of the last one are
    // only caught here.
    if (total > kMaxFlattenedPoints)
    {
        SVGConversionLog::Refused("SVG path: its outline flattens into more than " + std::to_string(kMaxFlattenedPoints) + " points.");
        return {};
    }
    // The first charge covered the segments; this one covers the points they turned into, before
    // they are simplified.
    if (!SVGConversionBudget::Charge(total))
        return {};
    // Contours of one or two points have no inner point to drop. The others are simplified to a
    // tenth of the conversion's tolerance: quality 1000 gives 1, so 0.1 here. The last index is
    // inclusive, hence the size less one.
    for (SVGPoints& contour : output)
        if (contour.size() >= 3)
            contour = SVGCurveMath::Simplify(contour, 0, int32_t(contour.size()) - 1, SVGConversionState::Tolerance() * 0.1f);
    return output;
}
} // namespace VectorGraphics
