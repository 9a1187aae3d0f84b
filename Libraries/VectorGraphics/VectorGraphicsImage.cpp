#include "Libraries/VectorGraphics/VectorGraphicsImage.h"

#include "Libraries/VectorGraphics/SVGGradient.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"

namespace VectorGraphics
{
void RegisterVectorGraphicsImage()
{
    RegisterGradientClasses();
    RegisterShaderSet();
    RegisterGradientAtlas();
}
} // namespace VectorGraphics
