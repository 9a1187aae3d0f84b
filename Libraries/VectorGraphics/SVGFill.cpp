#include "Libraries/VectorGraphics/SVGFill.h"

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

SVGFill* SVGFill::Clone()
{
    SVGFill* copy = New(color, transparent, type, gradientShape);
    copy->gradientTransform = gradientTransform;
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
