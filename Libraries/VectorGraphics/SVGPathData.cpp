#include "Libraries/VectorGraphics/SVGPathData.h"

#include <string>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;

namespace
{
struct Command
{
    char16_t letter;
    size_t size;
    uint16_t absolute, relative;
};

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
    const char16_t upper = letter >= u'a' && letter <= u'z' ? char16_t(letter - u'a' + u'A') : letter;
    for (const Command& command : kCommands)
        if (command.letter == upper)
            return &command;
    return nullptr;
}

// A segment of the given type after current (null at the path's start).
SVGPathSeg MakeSegment(uint16_t type, const SVGPathSeg* current, const float* n)
{
    SVGPathSeg seg;
    seg.type = type;
    const Vector2 s = current != nullptr ? current->endPoint : Vector2{};
    seg.startPoint = s;
    const bool relative = (type % 2 == 1 && type >= PATHSEG_MOVETO_REL && type <= PATHSEG_ARC_REL) ||
                          type == PATHSEG_LINETO_HORIZONTAL_REL || type == PATHSEG_LINETO_VERTICAL_REL ||
                          type == PATHSEG_CURVETO_CUBIC_SMOOTH_REL || type == PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL;
    const Vector2 origin = relative ? s : Vector2{};
    switch (type)
    {
    case PATHSEG_MOVETO_ABS:
    case PATHSEG_MOVETO_REL:
    case PATHSEG_LINETO_ABS:
    case PATHSEG_LINETO_REL: seg.endPoint = origin + Vector2{n[0], n[1]}; break;
    case PATHSEG_LINETO_HORIZONTAL_ABS: seg.endPoint = {n[0], s.y}; break;
    case PATHSEG_LINETO_HORIZONTAL_REL: seg.endPoint = s + Vector2{n[0], 0.0f}; break;
    case PATHSEG_LINETO_VERTICAL_ABS: seg.endPoint = {s.x, n[0]}; break;
    case PATHSEG_LINETO_VERTICAL_REL: seg.endPoint = s + Vector2{0.0f, n[0]}; break;
    case PATHSEG_CURVETO_CUBIC_ABS:
    case PATHSEG_CURVETO_CUBIC_REL:
        seg.control1 = origin + Vector2{n[0], n[1]};
        seg.control2 = origin + Vector2{n[2], n[3]};
        seg.endPoint = origin + Vector2{n[4], n[5]};
        break;
    case PATHSEG_CURVETO_CUBIC_SMOOTH_ABS:
    case PATHSEG_CURVETO_CUBIC_SMOOTH_REL:
        seg.control1 = current != nullptr && current->IsCubic() ? s + (s - current->control2) : s;
        seg.control2 = origin + Vector2{n[0], n[1]};
        seg.endPoint = origin + Vector2{n[2], n[3]};
        break;
    case PATHSEG_CURVETO_QUADRATIC_ABS:
    case PATHSEG_CURVETO_QUADRATIC_REL:
        seg.control1 = origin + Vector2{n[0], n[1]};
        seg.endPoint = origin + Vector2{n[2], n[3]};
        break;
    case PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS:
    case PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL:
        seg.control1 = current != nullptr && current->IsQuadratic() ? s + (s - current->control1) : s;
        seg.endPoint = origin + Vector2{n[0], n[1]};
        break;
    case PATHSEG_ARC_ABS:
    case PATHSEG_ARC_REL:
        seg.radiusX = n[0];
        seg.radiusY = n[1];
        seg.angle = n[2];
        seg.largeArc = n[3] == 1.0f;
        seg.sweep = n[4] == 1.0f;
        seg.endPoint = origin + Vector2{n[5], n[6]};
        break;
    default: break;
    }
    return seg;
}
} // namespace

bool SVGPathSeg::IsCubic() const
{
    return type == PATHSEG_CURVETO_CUBIC_ABS || type == PATHSEG_CURVETO_CUBIC_REL || type == PATHSEG_CURVETO_CUBIC_SMOOTH_ABS ||
           type == PATHSEG_CURVETO_CUBIC_SMOOTH_REL;
}

bool SVGPathSeg::IsQuadratic() const
{
    return type == PATHSEG_CURVETO_QUADRATIC_ABS || type == PATHSEG_CURVETO_QUADRATIC_REL || type == PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS ||
           type == PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL;
}

const SVGPathSeg* SVGPathSegList::GetItem(int32_t index) const
{
    return index >= 0 && index < get_count() ? &segments[size_t(index)] : nullptr;
}

const SVGPathSeg& SVGPathSegList::AppendItem(SVGPathSeg segment)
{
    segment.index = get_count();
    segments.push_back(segment);
    return segments.back();
}

SVGPathSegList::SVGPathSegList(std::u16string_view data)
{
    std::vector<char16_t> commands;
    std::vector<std::u16string> arguments;
    SVGAttributeText::SplitPathData(data, commands, arguments);
    segments.reserve(std::min(commands.size(), kMaxSegments));
    // Indices, not pointers: the list grows while they are held.
    int32_t current = -1, subpathStart = -1;
    auto append = [&](SVGPathSeg segment) {
        AppendItem(segment);
        current = get_count() - 1;
        if (subpathStart < 0)
            subpathStart = current;
    };
    auto refuse = [&] {
        ErrorString("SVG path: its data makes more than " + std::to_string(kMaxSegments) + " segments; the path is left out.");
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
            if (subpathStart >= 0 && !segments.empty())
            {
                const Vector2 target = segments[size_t(subpathStart)].endPoint;
                const float numbers[] = {target.x, target.y};
                append(MakeSegment(PATHSEG_LINETO_ABS, GetItem(current), numbers));
            }
            if (!segments.empty())
            {
                SVGPathSeg close;
                close.type = PATHSEG_CLOSEPATH;
                close.startPoint = segments.back().endPoint;
                close.endPoint = segments.front().endPoint;
                AppendItem(close);
            }
            subpathStart = -1;
            continue;
        }
        const Command* command = CommandOf(letter);
        if (command == nullptr)
            continue;
        const std::vector<float> numbers = SVGAttributeText::ParseNumbers(arguments[c]);
        if (numbers.size() < command->size)
            continue;
        const bool relative = letter >= u'a' && letter <= u'z';
        if (command->letter == u'M')
        {
            const SVGPathSeg* last = GetItem(current);
            if (last == nullptr || !(last->type == PATHSEG_CLOSEPATH || last->IsMove()))
                subpathStart = -1;
        }
        for (size_t at = 0; at + command->size <= numbers.size(); at += command->size)
        {
            if (segments.size() > kMaxSegments)
            {
                refuse();
                return;
            }
            append(MakeSegment(relative ? command->relative : command->absolute, GetItem(current), numbers.data() + at));
        }
    }
}

SVGContourList SVGPathSegList::Flatten(const SVGMatrix& matrix) const
{
    SVGContourList output;
    SVGPoints points;
    size_t total = 0;
    uint16_t lastType = PATHSEG_UNKNOWN;
    auto finish = [&] {
        if (!points.empty())
        {
            total += points.size();
            output.push_back(std::move(points));
            points.clear();
        }
    };
    auto at = [&](Vector2 p) { return matrix.TransformPoint(p.x, p.y); };
    for (const SVGPathSeg& seg : segments)
    {
        if (total + points.size() > kMaxFlattenedPoints)
        {
            ErrorString("SVG path: its outline flattens into more than " + std::to_string(kMaxFlattenedPoints) + " points; the path is left out.");
            return {};
        }
        if (seg.type == PATHSEG_CLOSEPATH)
            finish();
        else if (seg.IsMove())
        {
            if (!(lastType == PATHSEG_CLOSEPATH || lastType == PATHSEG_MOVETO_ABS || lastType == PATHSEG_MOVETO_REL))
                finish();
            points.push_back(at(seg.endPoint));
        }
        else if (seg.IsCubic())
        {
            const SVGPoints curve = SVGBezierTessellator::CubicCurve(at(seg.startPoint), at(seg.control1), at(seg.control2), at(seg.endPoint));
            points.insert(points.end(), curve.begin(), curve.end());
        }
        else if (seg.IsQuadratic())
        {
            const SVGPoints curve = SVGBezierTessellator::QuadraticCurve(at(seg.startPoint), at(seg.control1), at(seg.endPoint));
            points.insert(points.end(), curve.begin(), curve.end());
        }
        else if (seg.type == PATHSEG_ARC_ABS || seg.type == PATHSEG_ARC_REL)
        {
            const Vector2 from = at(seg.startPoint), to = at(seg.endPoint);
            const SVGPoints arc =
                SVGBezierTessellator::EllipticalArc(seg.largeArc ? 1 : 0, seg.sweep ? 1 : 0, from.x, from.y, seg.radiusX, seg.radiusY, seg.angle, to.x, to.y);
            points.insert(points.end(), arc.begin(), arc.end());
        }
        else if (seg.type != PATHSEG_UNKNOWN)
            points.push_back(at(seg.endPoint));
        lastType = seg.type;
    }
    if (lastType != PATHSEG_CLOSEPATH)
        finish();
    if (total > kMaxFlattenedPoints)
    {
        ErrorString("SVG path: its outline flattens into more than " + std::to_string(kMaxFlattenedPoints) + " points; the path is left out.");
        return {};
    }
    for (SVGPoints& contour : output)
        if (contour.size() >= 3)
            contour = SVGCurveMath::Simplify(contour, 0, int32_t(contour.size()) - 1, SVGConversionState::Tolerance() * 0.1f);
    return output;
}
} // namespace VectorGraphics
