#pragma once
// SVGRenderable: what groups, shapes and paths share: the accumulated
// transforms of their ancestors are handed down to them.
#include <memory>
#include <vector>

namespace VectorGraphics
{
class SVGTransformList;

class SVGRenderable
{
public:
    virtual ~SVGRenderable() = default;
    virtual void SetInheritedTransforms(const SVGTransformList& list) = 0;
};

using SVGElements = std::vector<std::unique_ptr<SVGRenderable>>;
} // namespace VectorGraphics
