#pragma once
// SVGAspectRatio: the preserveAspectRatio words and where a viewBox lands
// inside its viewport. Keywords match in any letter case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"

namespace VectorGraphics
{
enum class SVGAlign : int32_t
{
    none = 0,
    xMinYMin = 1,
    xMidYMin = 2,
    xMaxYMin = 3,
    xMinYMid = 4,
    xMidYMid = 5,
    xMaxYMid = 6,
    xMinYMax = 7,
    xMidYMax = 8,
    xMaxYMax = 9,
};

enum class SVGMeetOrSlice : int32_t
{
    meet = 0,
    slice = 1,
};

class SVGAspectRatio
{
public:
    // The first word naming an alignment; xMidYMid when none does.
    static SVGAlign ParseAlign(const std::vector<std::u16string>& words);
    static SVGAlign ParseAlign(std::u16string_view text);
    // The first word naming meet or slice; meet when none does.
    static SVGMeetOrSlice ParseMeetOrSlice(const std::vector<std::u16string>& words);
    static SVGMeetOrSlice ParseMeetOrSlice(std::u16string_view text);
    // Empty for values outside the enumeration.
    static std::u16string_view AlignText(SVGAlign align);
    static std::u16string_view MeetOrSliceText(SVGMeetOrSlice meetOrSlice);
    // A zero viewBox size gives infinite or not-a-number scales, which the
    // caller checks.
    static NorvaEngine::Rect FitViewBox(SVGAlign align, SVGMeetOrSlice meetOrSlice, NorvaEngine::Rect viewport, NorvaEngine::Rect viewBox);
    static NorvaEngine::Vector2 AlignPosition(SVGAlign align, NorvaEngine::Rect area, float w, float h);
};
} // namespace VectorGraphics
