#pragma once
// SVGGradientBrush: a gradient element made ready for one fill: its stops
// as colours at rising offsets from 0 to 100 percent, the gradient record
// they make (registered with the gradient atlas, which keeps one record per
// distinct ramp) and the fill descriptor that places the gradient over the
// shape. A brush holds managed objects (the fill), so it lives on the stack
// of the fill it is made for.
#include <cstdint>
#include <optional>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGGradientElements.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"

namespace VectorGraphics
{
class SVGGradientBrush
{
public:
    static SVGGradientBrush Linear(const SVGLinearGradientElement& element, const SVGMatrix& matrix = SVGMatrix());
    static SVGGradientBrush Radial(const SVGRadialGradientElement& element, const SVGMatrix& matrix = SVGMatrix());
    static SVGGradientBrush AlternateRadial(const SVGAlternateRadialGradientElement& element, const SVGMatrix& matrix = SVGMatrix());

    // The brush of the style's fill gradient of that kind; none when the
    // style's fill names no such gradient.
    static std::optional<SVGGradientBrush> CreateLinearBrush(const SVGStyleContext& style, const SVGMatrix& matrix);
    static std::optional<SVGGradientBrush> CreateRadialBrush(const SVGStyleContext& style, const SVGMatrix& matrix);
    static std::optional<SVGGradientBrush> CreateAlternateRadialBrush(const SVGStyleContext& style, const SVGMatrix& matrix);

    const SVGGradientElement& get_element() const { return *element; }
    const SVGMatrix& get_matrix() const { return matrix; }
    bool get_transparent() const { return transparent; }
    SVGFill* get_fill() const { return fill; }
    const std::vector<NorvaEngine::Color>& get_colors() const { return colors; }
    const std::vector<float>& get_offsets() const { return offsets; }
    // Linear: x1, y1, x2, y2; radial kinds: cx, cy, r (and r again).
    const SVGLength& get_length(int32_t i) const { return lengths[i]; }

    // The stop's colour; an alpha other than 1 marks the brush transparent.
    NorvaEngine::Color GetStopColor(const SVGPaint& paint);
    // The gradient record of the colours and offsets.
    SVGGradient* MakeGradient() const;

private:
    SVGGradientBrush(const SVGGradientElement& element, const SVGMatrix& matrix, int32_t shape, const SVGLength (&geometry)[4]);
    void BuildStopLists();
    void BuildFill(int32_t shape);

    const SVGGradientElement* element;
    SVGMatrix matrix;
    SVGLength lengths[4];
    std::vector<NorvaEngine::Color> colors;
    std::vector<float> offsets;
    bool transparent = false;
    SVGFill* fill = nullptr;
};
} // namespace VectorGraphics
