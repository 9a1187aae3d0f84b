#pragma once
// SVGPaint and SVGConversionState: the value of a fill or stroke property,
// and the class-wide state of the one conversion that runs at a time (the
// tolerance and round density its quality gives, the outline of the element
// being drawn, the contour records, an element counter), with the small band
// and line helpers the element code shares.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGBounds.h"
#include "Libraries/VectorGraphics/SVGContours.h"

namespace VectorGraphics
{
enum SVGPaintKind : uint16_t
{
    SVG_PAINTKIND_UNSET = 0,
    SVG_PAINTKIND_COLOR = 1,
    // "currentColor": drawn in black, this system having no colour property.
    SVG_PAINTKIND_CURRENTCOLOR = 2,
    SVG_PAINTKIND_NONE = 3,
};

struct SVGPaint
{
    uint16_t kind = SVG_PAINTKIND_UNSET;
    NorvaEngine::Color color{0.0f, 0.0f, 0.0f, 0.0f};

    SVGPaint() = default;
    explicit SVGPaint(std::u16string_view text);

    uint16_t get_kind() const { return kind; }
    NorvaEngine::Color get_color() const { return color; }
};

// A paint a style holds, or none given.
using SVGOptionalPaint = std::optional<SVGPaint>;

class SVGConversionState
{
public:
    explicit SVGConversionState(float quality);

    float get_quality() const { return quality; }
    int32_t setting1 = 0;
    int32_t setting2 = 0;

    static float Tolerance() { return s_Tolerance; }
    static float RoundDensity() { return s_RoundDensity; }
    static void EnsureLists();
    static void Reset();
    static int32_t ElementIndex() { return s_ElementCounter; }
    static int32_t NextElementIndex() { return s_ElementCounter++; }
    static void ResetElementIndex() { s_ElementCounter = 0; }
    static void LogCurrentOutline();

    static std::optional<std::vector<SVGContour>> s_ContourRecords;
    static std::optional<SVGPoints> s_CurrentOutline;

    // The four corners of a band of width around p1-p2, its half widths
    // rounded to whole units; false for a segment without length.
    static bool BandCorners(NorvaEngine::Vector2& c1, NorvaEngine::Vector2& c2, NorvaEngine::Vector2& c3, NorvaEngine::Vector2& c4,
                            NorvaEngine::Vector2 p1, NorvaEngine::Vector2 p2, float width);
    // Where the lines through p1-p2 and p3-p4 meet. Parallel lines that are
    // neither the same nor vertical meet nowhere: (0, 0), as for two
    // distinct vertical lines, instead of a division by zero.
    static NorvaEngine::Vector2 LineIntersection(NorvaEngine::Vector2 p1, NorvaEngine::Vector2 p2, NorvaEngine::Vector2 p3, NorvaEngine::Vector2 p4);
    static float AngleBetween(NorvaEngine::Vector2 p1, NorvaEngine::Vector2 p2, NorvaEngine::Vector2 p3, NorvaEngine::Vector2 p4);

private:
    float quality = 1000.0f;
    static int32_t s_ElementCounter;
    static float s_Tolerance;
    static float s_RoundDensity;
};
} // namespace VectorGraphics
