#include "Libraries/VectorGraphics/SVGGradientBrush.h"

#include <algorithm>

#include "Libraries/VectorGraphics/SVGGradientAtlas.h"

namespace VectorGraphics
{
using NorvaEngine::Color;

SVGGradientBrush SVGGradientBrush::Linear(const SVGLinearGradientElement& element, const SVGMatrix& matrix)
{
    const SVGLength geometry[4] = {element.x1, element.y1, element.x2, element.y2};
    return SVGGradientBrush(element, matrix, SVGFill::kLinear, geometry);
}

SVGGradientBrush SVGGradientBrush::Radial(const SVGRadialGradientElement& element, const SVGMatrix& matrix)
{
    const SVGLength geometry[4] = {element.cx, element.cy, element.r, element.r};
    return SVGGradientBrush(element, matrix, SVGFill::kRadial, geometry);
}

SVGGradientBrush SVGGradientBrush::AlternateRadial(const SVGAlternateRadialGradientElement& element, const SVGMatrix& matrix)
{
    const SVGLength geometry[4] = {element.cx, element.cy, element.r, element.r};
    return SVGGradientBrush(element, matrix, SVGFill::kAlternateRadial, geometry);
}

std::optional<SVGGradientBrush> SVGGradientBrush::CreateLinearBrush(const SVGStyleContext& style, const SVGMatrix& matrix)
{
    if (!style.IsLinearGradientFill() || style.linearGradients->at(style.fillGradientId) == nullptr)
        return std::nullopt;
    return Linear(*style.linearGradients->at(style.fillGradientId), matrix);
}

std::optional<SVGGradientBrush> SVGGradientBrush::CreateRadialBrush(const SVGStyleContext& style, const SVGMatrix& matrix)
{
    if (!style.IsRadialGradientFill() || style.radialGradients->at(style.fillGradientId) == nullptr)
        return std::nullopt;
    return Radial(*style.radialGradients->at(style.fillGradientId), matrix);
}

std::optional<SVGGradientBrush> SVGGradientBrush::CreateAlternateRadialBrush(const SVGStyleContext& style, const SVGMatrix& matrix)
{
    if (!style.IsAlternateRadialGradientFill() || style.alternateRadialGradients->at(style.fillGradientId) == nullptr)
        return std::nullopt;
    return AlternateRadial(*style.alternateRadialGradients->at(style.fillGradientId), matrix);
}

SVGGradientBrush::SVGGradientBrush(const SVGGradientElement& gradientElement, const SVGMatrix& brushMatrix, int32_t shape, const SVGLength (&geometry)[4])
    : element(&gradientElement), matrix(brushMatrix)
{
    std::copy(geometry, geometry + 4, lengths);
    BuildStopLists();
    BuildFill(shape);
}

Color SVGGradientBrush::GetStopColor(const SVGPaint& paint)
{
    Color color = paint.color;
    if (color.a == 1.0f)
        return color;
    transparent = true;
    return color;
}

void SVGGradientBrush::BuildStopLists()
{
    const std::vector<SVGGradientStop>& stops = element->get_stops();
    if (stops.empty())
        return;
    colors.push_back(GetStopColor(stops.front().color));
    offsets.push_back(0.0f);
    for (const SVGGradientStop& stop : stops)
    {
        const float e = stop.offset, g = offsets.back();
        if (e <= 100.0f && e > g)
        {
            colors.push_back(GetStopColor(stop.color));
            offsets.push_back(e);
        }
        else if (e == g)
            colors.back() = GetStopColor(stop.color);
    }
    if (offsets.back() != 100.0f)
    {
        colors.push_back(colors.back());
        offsets.push_back(100.0f);
    }
}

SVGGradient* SVGGradientBrush::MakeGradient() const
{
    const int32_t n = int32_t(colors.size());
    auto* colorKeys = trx::Array<SVGColorKey>::New(n);
    auto* alphaKeys = trx::Array<SVGAlphaKey>::New(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const float t = std::clamp(offsets[size_t(i)] * 0.01f, 0.0f, 1.0f);
        colorKeys->Data()[i] = SVGColorKey::Make(NorvaEngine::Color32::FromColor(colors[size_t(i)]), t);
        alphaKeys->Data()[i] = SVGAlphaKey::Make(colors[size_t(i)].a, t);
    }
    return SVGGradient::New(colorKeys, alphaKeys);
}

void SVGGradientBrush::BuildFill(int32_t shape)
{
    fill = SVGFill::New({255, 255, 255, 255}, transparent, SVGFill::kGradient, shape);
    fill->gradientTransform = element->get_transform().Consolidate();
    fill->elementMatrix = matrix;
    fill->atlasGradient = SVGGradientAtlas::get_instance()->AddGradient(MakeGradient(), false);
    fill->length1 = lengths[0];
    fill->length2 = lengths[1];
    fill->length3 = lengths[2];
    fill->length4 = lengths[3];
    fill->boundingBoxUnits = element->get_units() == 1;
}
} // namespace VectorGraphics
