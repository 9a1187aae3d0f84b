#pragma once
// Gradient brushes: a gradient element made ready for one fill, one brush
// class per gradient kind. Every brush turns its element's stops into
// colours at rising offsets from 0 to 100 percent, makes the gradient
// record they form (registered with the gradient atlas, which keeps one
// record per distinct ramp) and fills the descriptor that places the
// gradient over the shape with copies of the element's geometry lengths. A
// brush holds managed objects (the fill), so it lives on the stack of the
// fill it is made for; the style context makes them.
#include <cstdint>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGGradientElements.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"

namespace VectorGraphics
{
// What the brushes of every kind hold: stop lists, transparency, the fill.
class SVGGradientBrush
{
public:
    const SVGMatrix& get_matrix() const { return matrix; }
    bool get_transparent() const { return transparent; }
    SVGFill* get_fill() const { return fill; }
    const std::vector<NorvaEngine::Color>& get_colors() const { return colors; }
    const std::vector<float>& get_offsets() const { return offsets; }

    // The stop's colour; an alpha other than 1 marks the brush transparent.
    NorvaEngine::Color GetStopColor(const SVGPaint& paint);
    // The gradient record of the colours and offsets.
    SVGGradient* MakeGradient() const;

protected:
    SVGGradientBrush(const SVGGradientElement& element, const SVGMatrix& matrix) : gradient(&element), matrix(matrix) {}
    // Reads the stops, then fills the descriptor of that gradient shape
    // with the four geometry lengths.
    void Build(int32_t shape, const SVGLength& length1, const SVGLength& length2, const SVGLength& length3, const SVGLength& length4);

private:
    void BuildStopLists();

    const SVGGradientElement* gradient;
    std::vector<NorvaEngine::Color> colors;
    std::vector<float> offsets;
    bool transparent = false;
    SVGFill* fill = nullptr;
    SVGMatrix matrix;
};

class SVGLinearGradientBrush : public SVGGradientBrush
{
public:
    explicit SVGLinearGradientBrush(const SVGLinearGradientElement& element, const SVGMatrix& matrix = SVGMatrix());

    const SVGLinearGradientElement& get_element() const { return *element; }
    const SVGLength& get_x1() const { return x1; }
    const SVGLength& get_y1() const { return y1; }
    const SVGLength& get_x2() const { return x2; }
    const SVGLength& get_y2() const { return y2; }

private:
    const SVGLinearGradientElement* element;
    SVGLength x1, y1, x2, y2;
};

class SVGRadialGradientBrush : public SVGGradientBrush
{
public:
    explicit SVGRadialGradientBrush(const SVGRadialGradientElement& element, const SVGMatrix& matrix = SVGMatrix())
        : SVGRadialGradientBrush(element, matrix, SVGFill::kRadial)
    {
    }

    const SVGRadialGradientElement& get_element() const { return *element; }
    const SVGLength& get_cx() const { return cx; }
    const SVGLength& get_cy() const { return cy; }
    const SVGLength& get_r() const { return r; }

protected:
    // The radius fills both last lengths.
    SVGRadialGradientBrush(const SVGRadialGradientElement& element, const SVGMatrix& matrix, int32_t shape);

private:
    const SVGRadialGradientElement* element;
    SVGLength cx, cy, r;
};

// Read as the radial brush; its fills carry their own gradient shape.
class SVGAlternateRadialGradientBrush : public SVGRadialGradientBrush
{
public:
    explicit SVGAlternateRadialGradientBrush(const SVGAlternateRadialGradientElement& element, const SVGMatrix& matrix = SVGMatrix())
        : SVGRadialGradientBrush(element, matrix, SVGFill::kAlternateRadial), element(&element)
    {
    }

    const SVGAlternateRadialGradientElement& get_element() const { return *element; }

private:
    const SVGAlternateRadialGradientElement* element;
};
} // namespace VectorGraphics
