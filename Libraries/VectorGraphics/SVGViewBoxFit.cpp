/*
 * Turns preserveAspectRatio keywords into enumeration values and back, and computes the rectangle
 * a viewBox takes once scaled and aligned. Parsing lower-cases a word and looks it up, and an
 * unknown word falls back to the default. Unless the alignment is none, FitViewBox picks one scale
 * for both axes and hands the scaled size to AlignPosition, which places it in the viewport.
 * Nothing is kept between calls.
 */
#include "Libraries/VectorGraphics/SVGViewBoxFit.h"

#include <algorithm>

namespace VectorGraphics
{
namespace
{
// Stored lower-cased: words are lower-cased before the lookup.
constexpr std::u16string_view kAlignTexts[] = {
    u"none", u"xminymin", u"xmidymin", u"xmaxymin", u"xminymid", u"xmidymid", u"xmaxymid", u"xminymax", u"xmidymax", u"xmaxymax"};
constexpr std::u16string_view kMeet = u"meet";
constexpr std::u16string_view kSlice = u"slice";

std::u16string Lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

int FindAlign(std::u16string_view word)
{
    const std::u16string lowered = Lower(word);
    // The index is cast straight to SVGAlign by the callers, so the table has to keep the
    // enumeration's order: "xMaxYMin" is found at entry 3, the value of xMaxYMin.
    for (int i = 0; i < 10; ++i)
        if (lowered == kAlignTexts[i])
            return i;
    return -1;
}

int FindMeetOrSlice(std::u16string_view word)
{
    const std::u16string lowered = Lower(word);
    return lowered == kMeet ? 0 : lowered == kSlice ? 1 : -1;
}
} // namespace

SVGAlign SVGAspectRatio::ParseAlign(const std::vector<std::u16string>& words)
{
    // Index 0 is a match too, so "none" ends the search. With {"defer", "xMinYMin"} the first word
    // gives -1 and is passed over, and the second gives 1.
    for (const std::u16string& word : words)
        if (const int found = word.empty() ? -1 : FindAlign(word); found >= 0)
            return SVGAlign(found);
    return SVGAlign::xMidYMid;
}

SVGAlign SVGAspectRatio::ParseAlign(std::u16string_view text)
{
    // The whole text has to be one keyword: "xMinYMin meet" equals no entry and gives xMidYMid.
    const int found = text.empty() ? -1 : FindAlign(text);
    return found >= 0 ? SVGAlign(found) : SVGAlign::xMidYMid;
}

SVGMeetOrSlice SVGAspectRatio::ParseMeetOrSlice(const std::vector<std::u16string>& words)
{
    for (const std::u16string& word : words)
        if (const int found = word.empty() ? -1 : FindMeetOrSlice(word); found >= 0)
            return SVGMeetOrSlice(found);
    return SVGMeetOrSlice::meet;
}

SVGMeetOrSlice SVGAspectRatio::ParseMeetOrSlice(std::u16string_view text)
{
    return (!text.empty() && FindMeetOrSlice(text) == 1) ? SVGMeetOrSlice::slice : SVGMeetOrSlice::meet;
}

std::u16string_view SVGAspectRatio::AlignText(SVGAlign align)
{
    const int32_t value = int32_t(align);
    return value >= 0 && value <= 9 ? kAlignTexts[value] : std::u16string_view();
}

std::u16string_view SVGAspectRatio::MeetOrSliceText(SVGMeetOrSlice meetOrSlice)
{
    return meetOrSlice == SVGMeetOrSlice::slice ? kSlice : kMeet;
}

NorvaEngine::Vector2 SVGAspectRatio::AlignPosition(SVGAlign align, NorvaEngine::Rect area, float w, float h)
{
    // The spare space is negative when the content is larger than the area, as slice can make it;
    // mid and max then start before the area's own edge.
    const float midX = area.x + (area.width - w) * 0.5f, maxX = area.x + (area.width - w);
    const float midY = area.y + (area.height - h) * 0.5f, maxY = area.y + (area.height - h);
    switch (align)
    {
        case SVGAlign::xMinYMin: return {area.x, area.y};
        case SVGAlign::xMidYMin: return {midX, area.y};
        case SVGAlign::xMaxYMin: return {maxX, area.y};
        case SVGAlign::xMinYMid: return {area.x, midY};
        case SVGAlign::xMidYMid: return {midX, midY};
        case SVGAlign::xMaxYMid: return {maxX, midY};
        case SVGAlign::xMinYMax: return {area.x, maxY};
        case SVGAlign::xMidYMax: return {midX, maxY};
        case SVGAlign::xMaxYMax: return {maxX, maxY};
        default: return {area.x, area.y};
    }
}

NorvaEngine::Rect SVGAspectRatio::FitViewBox(SVGAlign align, SVGMeetOrSlice meetOrSlice, NorvaEngine::Rect viewport, NorvaEngine::Rect viewBox)
{
    NorvaEngine::Rect r = viewport;
    r.x = viewport.x - viewBox.x;
    r.y = viewport.y - viewBox.y;
    if (align == SVGAlign::none)
        return r;
    // A 200 by 100 viewport and a 50 by 50 viewBox, both at the origin, give sx 4 and sy 2. With
    // xMidYMid, meet takes 2 and returns {50, 0, 100, 100}; slice takes 4 and returns {0, -50,
    // 200, 200}.
    const float sx = r.width / viewBox.width, sy = r.height / viewBox.height;
    float s = 0.0f;
    if (meetOrSlice == SVGMeetOrSlice::slice)
        s = std::max(sx, sy);
    else if (meetOrSlice == SVGMeetOrSlice::meet)
        s = std::min(sx, sy);
    else
        return r;
    const float w = s * viewBox.width, h = s * viewBox.height;
    const NorvaEngine::Vector2 p = AlignPosition(align, r, w, h);
    return {p.x, p.y, w, h};
}
} // namespace VectorGraphics
