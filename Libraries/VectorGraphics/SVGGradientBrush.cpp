#include "Libraries/VectorGraphics/SVGGradientBrush.h"

#include <algorithm>

#include "Libraries/VectorGraphics/SVGGradientAtlas.h"

namespace VectorGraphics
{
using NorvaEngine::Color;

SVGLinearGradientBrush::SVGLinearGradientBrush(const SVGLinearGradientElement& gradientElement, const SVGMatrix& brushMatrix)
    : SVGGradientBrush(gradientElement, brushMatrix), element(&gradientElement), x1(gradientElement.x1), y1(gradientElement.y1),
      x2(gradientElement.x2), y2(gradientElement.y2)
{
    Build(SVGFill::kLinear, x1, y1, x2, y2);
}

SVGRadialGradientBrush::SVGRadialGradientBrush(const SVGRadialGradientElement& gradientElement, const SVGMatrix& brushMatrix, int32_t shape)
    : SVGGradientBrush(gradientElement, brushMatrix), element(&gradientElement), cx(gradientElement.cx), cy(gradientElement.cy),
      r(gradientElement.r)
{
    Build(shape, cx, cy, r, r);
}

void SVGGradientBrush::Build(int32_t shape, const SVGLength& length1, const SVGLength& length2, const SVGLength& length3, const SVGLength& length4)
{
    BuildStopLists();
    fill = SVGFill::New({255, 255, 255, 255}, transparent, SVGFill::kGradient, shape);
    fill->gradientTransform = gradient->get_transform().Consolidate();
    fill->elementMatrix = matrix;
    fill->atlasGradient = SVGGradientAtlas::get_instance()->AddGradient(MakeGradient(), false);
    fill->length1 = length1;
    fill->length2 = length2;
    fill->length3 = length3;
    fill->length4 = length4;
    fill->boundingBoxUnits = gradient->get_units() == 1;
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
    const std::vector<SVGGradientStop>& stops = gradient->get_stops();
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

} // namespace VectorGraphics
