/*
 * Turns a parsed gradient element into a fill descriptor and a gradient record registered with the
 * atlas. Both constructors copy their lengths and call the shared build, which flattens the stops
 * into two parallel lists of colours and offsets, creates the fill, then turns the lists into
 * keys.
 */
#include "Libraries/VectorGraphics/SVGGradientBrush.h"

#include <algorithm>
#include <cmath>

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
    // A focal point left out sits on the centre.
    const AttributeList& attributes = gradientElement.get_attributes();
    // An empty attribute counts as left out. With only fx="30%" the focal point is (30%, cy),
    // where the element's own fy would have said 50% whatever the centre.
    const bool fxGiven = !attributes.Get(u"fx").empty(), fyGiven = !attributes.Get(u"fy").empty();
    if (SVGFill* built = get_fill(); built != nullptr && (fxGiven || fyGiven))
    {
        built->hasFocal = true;
        built->focalX = fxGiven ? gradientElement.fx : cx;
        built->focalY = fyGiven ? gradientElement.fy : cy;
    }
}

void SVGGradientBrush::Build(int32_t shape, const SVGLength& length1, const SVGLength& length2, const SVGLength& length3, const SVGLength& length4)
{
    // Must come before the fill is made: reading the stops sets the transparency flag that the
    // fill is created with.
    BuildStopLists();
    fill = SVGFill::New({255, 255, 255, 255}, transparent, SVGFill::kGradient, shape);
    fill->gradientTransform = gradient->get_transform().Consolidate();
    fill->elementMatrix = matrix;
    fill->atlasGradient = SVGGradientAtlas::get_instance()->AddGradient(MakeGradient(), false);
    fill->length1 = length1;
    fill->length2 = length2;
    fill->length3 = length3;
    fill->length4 = length4;
    // Units 1 means the lengths are relative to the shape's bounding box, 0 that they are in user
    // space.
    fill->boundingBoxUnits = gradient->get_units() == 1;
    fill->spread = gradient->get_spreadMethod() == 2 ? SVGFill::kReflect : gradient->get_spreadMethod() == 3 ? SVGFill::kRepeat : SVGFill::kPad;
}

Color SVGGradientBrush::GetStopColor(const SVGPaint& paint)
{
    Color color = paint.color;
    if (color.a == 1.0f)
        return color;
    // Never reset, so one stop that is not fully opaque marks the whole brush.
    transparent = true;
    return color;
}

void SVGGradientBrush::BuildStopLists()
{
    // Stops at 0, 50, 50 and 100 give offsets 0, 50, 50.01 and 100. Without stops both lists stay
    // empty and the record gets no keys.
    const std::vector<SVGGradientStop>& stops = gradient->get_stops();
    if (stops.empty())
        return;
    // Offsets are held to 0..100 and never go back: a stop before the one
    // it follows (or without an offset) sits on it, and two stops on one
    // offset change colour there at once, the second just after the first.
    constexpr float kStep = 0.01f;
    colors.push_back(GetStopColor(stops.front().color));
    offsets.push_back(0.0f);
    float previous = 0.0f;
    bool pairedAtPrevious = false;
    for (const SVGGradientStop& stop : stops)
    {
        // NaN is replaced first because clamp and max would let it through.
        const float e = std::max(std::clamp(std::isnan(stop.offset) ? 0.0f : stop.offset, 0.0f, 100.0f), previous);
        const Color color = GetStopColor(stop.color);
        if (e > previous || offsets.size() == 1)
        {
            // After a pair at 50 and 50.01, a stop at 50.005 only recolours the last entry, so
            // offsets keep rising.
            if (e > offsets.back())
            {
                colors.push_back(color);
                offsets.push_back(e);
            }
            else
                colors.back() = color;
            pairedAtPrevious = false;
        }
        else if (!pairedAtPrevious && e + kStep <= 100.0f)
        {
            colors.push_back(color);
            offsets.push_back(e + kStep);
            pairedAtPrevious = true;
        }
        else
            colors.back() = color;
        previous = e;
    }
    // The last colour runs on to the end: a single stop at 40 gives 0, 40 and 100, all in its
    // colour.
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
        // Colour and alpha keys share their times: 50.01 percent becomes 0.5001.
        const float t = std::clamp(offsets[size_t(i)] * 0.01f, 0.0f, 1.0f);
        colorKeys->Data()[i] = SVGColorKey::Make(NorvaEngine::Color32::FromColor(colors[size_t(i)]), t);
        alphaKeys->Data()[i] = SVGAlphaKey::Make(colors[size_t(i)].a, t);
    }
    return SVGGradient::New(colorKeys, alphaKeys);
}

} // namespace VectorGraphics
