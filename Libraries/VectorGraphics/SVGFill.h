#pragma once
// SVGFill: how one mesh of the conversion is painted: a solid colour or a
// gradient (with its shape, its record as the gradient atlas registered it,
// and the matrices and lengths that place it), and whether it is partly
// transparent. Style contexts carry the current one; mesh records copy it.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGGradient.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Platform/Trevix/Object.h"

namespace VectorGraphics
{
class SVGFill : public trx::Object
{
public:
    static constexpr int32_t kSolid = 0;
    static constexpr int32_t kGradient = 1;
    static constexpr int32_t kLinear = 0;
    static constexpr int32_t kRadial = 1;
    static constexpr int32_t kAlternateRadial = 2;

    int32_t type = kSolid;
    // 0 opaque, 1 transparent: the mesh assembly's blend type.
    bool transparent = false;
    int32_t gradientShape = kLinear;
    NorvaEngine::Color32 color{0, 0, 0, 0};
    SVGGradient* atlasGradient = nullptr;
    SVGMatrix gradientTransform;
    // The element's combined matrix, until a fill mesh replaces it by its
    // texture-coordinate matrix.
    SVGMatrix elementMatrix;
    // Linear: x1, y1, x2, y2; radial: cx, cy, r, r.
    SVGLength length1, length2, length3, length4;
    // The lengths' plain numbers are fractions of the shape's bounds
    // (objectBoundingBox, the SVG default) rather than user units.
    bool boundingBoxUnits = false;
    // Past the ramp's ends: kPad keeps the end colours, kReflect runs it
    // back and forth, kRepeat starts it again.
    static constexpr int32_t kPad = 0;
    static constexpr int32_t kReflect = 1;
    static constexpr int32_t kRepeat = 2;
    int32_t spread = kPad;
    // A radial gradient's focal point (fx, fy), and where the fill mesh
    // puts it in the gradient's square: its offset from the centre, the
    // circle's radius being 0.5.
    bool hasFocal = false;
    SVGLength focalX, focalY;
    NorvaEngine::Vector2 focalOffset{0.0f, 0.0f};

    // The second texture channel's y for the gradient shaders: the shape,
    // plus 4 x the spread, plus 16 x the focal offset's two bytes
    // (1..255 each, 128 the centre) when it is off the centre.
    int32_t ShapeCode() const;
    static NorvaEngine::Vector2 FocalOffsetOf(int32_t shapeCode);

    static SVGFill* New(NorvaEngine::Color32 color = {0, 0, 0, 0}, bool transparent = false, int32_t type = kSolid, int32_t gradientShape = kLinear);

    // The atlas gradient's content key; a fill without one raises.
    trx::String* AtlasKey();
    // Type, transparency, shape, colour, gradient transform and a copy of the
    // atlas gradient; not the element matrix or the lengths.
    SVGFill* Clone();
};

void RegisterFillClasses();
} // namespace VectorGraphics
