/*
 * Builds the paint of a mesh and packs what a gradient shader must know into one integer.
 * ShapeCode and FocalOffsetOf are a pair that share kFocalSteps, so a change to the packing of one
 * must be mirrored in the other. The code reads focalOffset, which the fill mesher computes, so it
 * is final only after that step.
 */
#include "Libraries/VectorGraphics/SVGFill.h"

#include <algorithm>
#include <cmath>

#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"

namespace VectorGraphics
{
SVGFill* SVGFill::New(NorvaEngine::Color32 color, bool transparent, int32_t type, int32_t gradientShape)
{
    auto* fill = trx::New<SVGFill>();
    fill->color = color;
    fill->transparent = transparent;
    fill->type = type;
    fill->gradientShape = gradientShape;
    return fill;
}

trx::String* SVGFill::AtlasKey()
{
    if (atlasGradient == nullptr)
        trx::RaiseNullReferenceException();
    return atlasGradient->get_key();
}

namespace
{
constexpr float kFocalSteps = 254.0f;
}

int32_t SVGFill::ShapeCode() const
{
    int32_t code = gradientShape + 4 * spread;
    if (gradientShape == kRadial && (focalOffset.x != 0.0f || focalOffset.y != 0.0f))
    {
        // Clamping to half a unit and 254 steps gives 1..255, so an off-centre code never has a
        // zero focal part. A pad radial fill at (0.25, 0) gives bytes 192 and 128, hence 1 + 16 *
        // 32960 = 527361.
        auto byte = [](float offset) { return int32_t(std::lround(std::clamp(offset, -0.5f, 0.5f) * kFocalSteps)) + 128; };
        code += 16 * (byte(focalOffset.x) + 256 * byte(focalOffset.y));
    }
    return code;
}

NorvaEngine::Vector2 SVGFill::FocalOffsetOf(int32_t shapeCode)
{
    const int32_t focal = shapeCode / 16;
    if (focal == 0)
        return {0.0f, 0.0f};
    return {float(focal % 256 - 128) / kFocalSteps, float(focal / 256 - 128) / kFocalSteps};
}

SVGFill* SVGFill::Clone()
{
    SVGFill* copy = New(color, transparent, type, gradientShape);
    // Spread and focal offset are copied too, so the clone yields the same ShapeCode.
    copy->gradientTransform = gradientTransform;
    copy->spread = spread;
    copy->hasFocal = hasFocal;
    copy->focalOffset = focalOffset;
    if (atlasGradient != nullptr)
        copy->atlasGradient = atlasGradient->Clone();
    return copy;
}

void RegisterFillClasses()
{
    trx::RegisterClass<SVGFill>(kVectorGraphicsImageName, "VectorGraphics", "SVGFill")
        .Field("type", &SVGFill::type)
        .Field("transparent", &SVGFill::transparent)
        .Field("gradientShape", &SVGFill::gradientShape)
        .Field("color", &SVGFill::color)
        .Field("atlasGradient", &SVGFill::atlasGradient);
}
} // namespace VectorGraphics
