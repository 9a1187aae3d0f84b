#pragma once
// Gradient elements of a document: the attributes, transform and stops of a
// linear, radial or alternate radial gradient as the document reader meets
// it, kept in the style context's tables by id until a fill names it.
#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGTransform.h"

namespace VectorGraphics
{
struct SVGGradientStop
{
    // Percent.
    float offset = 0.0f;
    SVGPaint color;

    SVGGradientStop() = default;
    // From the stop's attributes and its style attribute; parts that name a
    // property without a value, and opacities that are no number, are
    // logged and left out.
    explicit SVGGradientStop(const AttributeList& attributes);
};

class SVGGradientElement
{
public:
    virtual ~SVGGradientElement() = default;

    uint16_t get_units() const { return units; }
    uint16_t get_spreadMethod() const { return spreadMethod; }
    const SVGTransformList& get_transform() const { return transform; }
    const std::u16string& get_id() const { return id; }
    const AttributeList& get_attributes() const { return attributes; }
    const std::vector<SVGGradientStop>& get_stops() const { return stops; }
    // Null for an index out of range.
    const SVGGradientStop* GetStop(int32_t index) const;

protected:
    // Reads the reader's current node; a start node's stops are read up to
    // its end node, where the reader is left.
    SVGGradientElement(SVGDocumentReader& reader, const SVGNode& node);

    uint16_t units = 1;
    uint16_t spreadMethod = 1;
    SVGTransformList transform;
    std::u16string id;
    SVGDocumentReader* reader = nullptr;
    std::vector<SVGGradientStop> stops;
    AttributeList attributes;
};

class SVGLinearGradientElement : public SVGGradientElement
{
public:
    SVGLinearGradientElement(SVGDocumentReader& reader, const SVGNode& node);
    SVGLength x1, y1, x2, y2;
};

class SVGRadialGradientElement : public SVGGradientElement
{
public:
    SVGRadialGradientElement(SVGDocumentReader& reader, const SVGNode& node);
    SVGLength cx, cy, r, fx, fy;
};

// Read like the radial gradient; its fills carry another gradient shape.
class SVGAlternateRadialGradientElement : public SVGRadialGradientElement
{
public:
    using SVGRadialGradientElement::SVGRadialGradientElement;
};
} // namespace VectorGraphics
