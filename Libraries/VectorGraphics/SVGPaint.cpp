/*
 * Turns the text of a paint value into a kind and a colour, and keeps the static numbers and lists
 * that a conversion shares. Constructing an SVGConversionState derives the tolerance and round
 * density from its quality, so code that reads them, such as path flattening, has to run after
 * that. EnsureLists creates the two shared lists and Reset drops them; before and after, they are
 * absent rather than empty. The band, line and angle helpers use none of this state.
 */
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <cmath>
#include <string>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGColorNames.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;

SVGPaint::SVGPaint(std::u16string_view text)
{
    // Set ahead of the parse, because a successful one returns at once with color already filled
    // in.
    kind = SVG_PAINTKIND_COLOR;
    if (SVGColorNames::TryParseCssColor(text, color))
        return;
    const std::u16string lower = ToLowerInvariant(SVGAttributeText::Trim(text));
    // Compared in lower case, so "None" and "CURRENTCOLOR" count too.
    kind = lower == u"currentcolor" ? SVG_PAINTKIND_CURRENTCOLOR : lower == u"none" ? SVG_PAINTKIND_NONE : SVG_PAINTKIND_UNSET;
    // Replaces whatever the failed parse left: currentcolor has to end as opaque black.
    color = {0.0f, 0.0f, 0.0f, 1.0f};
    // A value no viewer reads counts as not given, so the element keeps the
    // paint it inherits.
    if (kind != SVG_PAINTKIND_UNSET || lower.empty())
        return;
    // The count leaves out the '#', so "#12345" is reported with 5 characters.
    if (lower[0] == u'#')
        SVGConversionLog::WarningOnce("hex colour", "SVG colour '" + ToUtf8(text) + "' has " + std::to_string(lower.size() - 1) +
                                                        " characters, not 3, 4, 6 or 8 hex digits; it is taken as not given.");
    else if (lower.compare(0, 4, u"url(") == 0)
        SVGConversionLog::WarningOnce("paint server", "SVG paint '" + ToUtf8(text) +
                                                          "': gradients and patterns paint fills only in this conversion; the paint is taken as not given.");
    else
        SVGConversionLog::WarningOnce("colour form", "SVG paint '" + ToUtf8(text) + "' is no colour this conversion reads; it is taken as not given.");
}

int32_t SVGConversionState::s_ElementCounter = 0;
float SVGConversionState::s_Tolerance = 0.0f;
float SVGConversionState::s_RoundDensity = 0.0f;
std::optional<std::vector<SVGContour>> SVGConversionState::s_ContourRecords;
std::optional<SVGPoints> SVGConversionState::s_CurrentOutline;

SVGConversionState::SVGConversionState(float qualityValue)
{
    // A higher quality gives a finer tolerance: 1000 gives 1, 4000 gives 0.25. Zero, negative and
    // NaN fail the comparison and get the coarsest value, 1000.
    s_Tolerance = qualityValue > 0.0f ? 1000.0f / qualityValue : 1000.0f;
    // Density is the inverse of tolerance: 0.25 gives 2. An infinite quality makes the tolerance
    // 0, which the test keeps out of the division.
    s_RoundDensity = s_Tolerance != 0.0f ? 0.5f / s_Tolerance : 0.0f;
    quality = qualityValue;
}

void SVGConversionState::EnsureLists()
{
    // Only an absent list is created; emplacing over a present one would throw away its points.
    if (!s_CurrentOutline)
        s_CurrentOutline.emplace();
    if (!s_ContourRecords)
        s_ContourRecords.emplace();
}

void SVGConversionState::Reset()
{
    // Tolerance and density stay as the last constructed state set them.
    s_ElementCounter = 0;
    s_CurrentOutline.reset();
    s_ContourRecords.reset();
}

void SVGConversionState::LogCurrentOutline()
{
    if (!s_CurrentOutline || s_CurrentOutline->empty())
        return;
    std::string text;
    for (const Vector2& point : *s_CurrentOutline)
        text += "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ") ";
    LogStringMsg(text);
}

bool SVGConversionState::BandCorners(Vector2& c1, Vector2& c2, Vector2& c3, Vector2& c4, Vector2 p1, Vector2 p2, float width)
{
    // The two sides add up to the rounded width: 3 gives h = 1 and r = 2, while 4 gives 2 and 2.
    const float h = std::trunc(width * 0.5f);
    const float r = std::trunc(width - h + 0.5f);
    const float dx = p2.x - p1.x, dy = p2.y - p1.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
    {
        // Without a direction there is no normal, so the corners form an axis-aligned box around
        // p1. They are filled in even though the result is false.
        c1 = {p1.x - r, p1.y + r};
        c2 = {p1.x - r, p1.y - r};
        c3 = {p1.x + h, p1.y + h};
        c4 = {p1.x + h, p1.y - h};
        return false;
    }
    // The unit direction turned a quarter turn; c1 and c3 lie on its side, c2 and c4 opposite.
    const Vector2 n{-dy / length, dx / length};
    c1 = p1 + n * h;
    c2 = p1 - n * r;
    c3 = p2 + n * h;
    c4 = p2 - n * r;
    return true;
}

Vector2 SVGConversionState::LineIntersection(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4)
{
    auto slopeForm = [](Vector2 a, Vector2 b, float& m, float& q) {
        if (a.x == b.x)
        {
            // A vertical line has no slope. The zeros are placeholders, so m and q mean something
            // only together with the returned flag.
            m = q = 0.0f;
            return true;
        }
        m = (b.y - a.y) / (b.x - a.x);
        q = a.y - m * a.x;
        return false;
    };
    float m1 = 0.0f, q1 = 0.0f, m2 = 0.0f, q2 = 0.0f;
    const bool vertical1 = slopeForm(p1, p2, m1, q1);
    const bool vertical2 = slopeForm(p3, p4, m2, q2);
    // One line, and parallel lines that never meet: the middle of the
    // extreme end points, a finite point near the figure.
    if ((m1 == m2 && q1 == q2 && vertical1 == vertical2 && (!vertical1 || p1.x == p3.x)) || (!vertical1 && !vertical2 && m1 == m2))
    {
        // Starts from p1 and widens over the other three points. For (0,0)-(2,0) and (0,2)-(2,2)
        // the result is (1,1).
        float minX = p1.x, maxX = p1.x, minY = p1.y, maxY = p1.y;
        for (Vector2 p : {p2, p3, p4})
        {
            minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
            minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
        }
        return {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f};
    }
    if (!vertical1 && !vertical2)
    {
        // Equal slopes have already returned, so the divisor is not 0.
        const float x = (q2 - q1) / (m1 - m2);
        return {x, q1 + m1 * x};
    }
    if (vertical2 && !vertical1)
        return {p3.x, q1 + m1 * p3.x};
    if (vertical1 && !vertical2)
        return {p1.x, q2 + m2 * p1.x};
    // Reached only by two vertical lines with different x.
    return {0.0f, 0.0f};
}

float SVGConversionState::AngleBetween(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4)
{
    // The angle is unsigned, in radians from 0 to pi, so left and right turns of the same size
    // give the same value.
    const Vector2 u = p2 - p1, v = p4 - p3;
    return std::acos(Vector2::Dot(u, v) / (u.get_magnitude() * v.get_magnitude()));
}
} // namespace VectorGraphics
