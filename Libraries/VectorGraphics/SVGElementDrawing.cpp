#include "Libraries/VectorGraphics/SVGElementDrawing.h"

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Libraries/VectorGraphics/SVGConversionBudget.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGPaint.h"

namespace VectorGraphics
{
namespace
{
struct Refusal
{
    std::string reason;
    const char* file = nullptr;
    int line = 0;
};

// The refusals of this document by the node the element is read from
// (every use of one shape shares it). Only an element whose node was
// refused before pays for its full key.
std::map<const void*, std::map<std::string, Refusal>> s_Refused;

// What an element's outlines are made from beyond its node: the linear
// part of its matrix (a use that only moves a shape keeps its outline's
// size), the style that shapes them and what clips it.
std::string KeyOf(const SVGMatrix& matrix, const SVGStyleContext& style, uint64_t setting)
{
    std::string key;
    auto put = [&key](auto value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    // Equal numbers, equal bytes: -0 is 0, and every NaN one.
    auto putFloat = [&put](float value) {
        const float same = value == 0.0f ? 0.0f : value != value ? std::numeric_limits<float>::quiet_NaN() : value;
        uint32_t bits;
        std::memcpy(&bits, &same, sizeof(bits));
        put(bits);
    };
    put(setting);
    for (float value : {matrix.a, matrix.b, matrix.c, matrix.d, style.get_strokeWidth(), style.get_strokeMiterLimit(), style.get_strokeDashOffset(),
                        style.opacity, style.viewport.x, style.viewport.y, style.viewport.width, style.viewport.height})
        putFloat(value);
    for (int32_t value : {style.strokeLineCap, style.strokeLineJoin, style.fillRule, style.clipRule, int32_t(style.clipsAll), int32_t(style.HasFill()),
                          int32_t(style.HasStroke())})
        put(value);
    put(style.strokeDashArray ? style.strokeDashArray->size() : size_t(-1));
    if (style.strokeDashArray)
        for (float dash : *style.strokeDashArray)
            putFloat(dash);
    auto putContours = [&](const SVGContourList& contours) {
        put(contours.size());
        for (const SVGPoints& contour : contours)
        {
            put(contour.size());
            for (const NorvaEngine::Vector2& p : contour)
                putFloat(p.x), putFloat(p.y);
        }
    };
    putContours(style.clipContours);
    put(style.boundingBoxClips.size());
    for (const SVGContourList& clip : style.boundingBoxClips)
        putContours(clip);
    return key;
}

// The line that leaves an element out for a reason.
std::string NotDrawn(std::string reason)
{
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason + "; it is not drawn";
}

// Takes back the records and contour records made since the marks.
void TakeBack(size_t firstRecord, size_t firstContour)
{
    std::vector<SVGMeshAssembler>& records = SVGMeshAssembler::Records();
    uint64_t vertices = 0;
    for (size_t i = firstRecord; i < records.size(); ++i)
        vertices += records[i].vertices.size();
    SVGConversionBudget::Refund(vertices);
    records.erase(records.begin() + std::ptrdiff_t(firstRecord), records.end());
    if (auto& contours = SVGConversionState::s_ContourRecords; contours && contours->size() > firstContour)
        contours->erase(contours->begin() + std::ptrdiff_t(firstContour), contours->end());
}
} // namespace

void SVGElementDrawing::Begin()
{
    s_Refused.clear();
}

void SVGElementDrawing::DrawWhole(const SVGRenderable& element, const AttributeList& attributes, const SVGMatrix& matrix, const SVGStyleContext& style,
                                  uint64_t setting, const std::function<void()>& draw)
{
    if (SVGConversionBudget::IsReadingRefusal(element.refusal))
        SVGConversionBudget::Spend(element.refusal);
    if (SVGConversionBudget::IsSpent())
    {
        SVGConversionLog::LeftOutFromHere(SVGConversionBudget::SpentReason(), element.refusalFile != nullptr ? element.refusalFile : __builtin_FILE(),
                                          element.refusalFile != nullptr ? element.refusalLine : __builtin_LINE());
        return;
    }
    const void* source = attributes.get_attrs().get();
    std::string key;
    if (const auto known = s_Refused.find(source); source != nullptr && known != s_Refused.end())
    {
        key = KeyOf(matrix, style, setting);
        if (const auto same = known->second.find(key); same != known->second.end())
        {
            SVGConversionLog::LeftOut(NotDrawn(same->second.reason), same->second.file, same->second.line);
            return;
        }
    }
    std::string reason = element.refusal;
    const char* file = element.refusalFile;
    int line = element.refusalLine;
    if (reason.empty())
    {
        const size_t firstRecord = SVGMeshAssembler::Records().size();
        const size_t firstContour = SVGConversionState::s_ContourRecords ? SVGConversionState::s_ContourRecords->size() : 0;
        {
            const SVGConversionLog::RefusalScope caught;
            draw();
            reason = caught.Reason();
            file = caught.File();
            line = caught.Line();
        }
        if (reason.empty())
            return;
        TakeBack(firstRecord, firstContour);
    }
    // Past the budget it is the first shape of those left out from here on.
    if (SVGConversionBudget::IsSpent())
    {
        SVGConversionLog::LeftOutFromHere(SVGConversionBudget::SpentReason(), file, line);
        return;
    }
    if (source != nullptr)
    {
        if (key.empty())
            key = KeyOf(matrix, style, setting);
        s_Refused[source].emplace(std::move(key), Refusal{reason, file, line});
    }
    SVGConversionLog::LeftOut(NotDrawn(reason), file, line);
}
} // namespace VectorGraphics
