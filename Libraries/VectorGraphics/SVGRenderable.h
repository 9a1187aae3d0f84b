#pragma once
// SVGRenderable: what groups, shapes and paths share: the accumulated
// transforms of their ancestors are handed down to them.
#include <memory>
#include <string>
#include <vector>

namespace VectorGraphics
{
class SVGTransformList;

class SVGRenderable
{
public:
    virtual ~SVGRenderable() = default;
    virtual void SetInheritedTransforms(const SVGTransformList& list) = 0;

    // Why a geometry kernel refused what the element needed while it was
    // read (its clip path, its path data, the transforms it inherits);
    // empty when nothing was. Such an element is left out whole.
    std::string refusal;
    const char* refusalFile = nullptr;
    int refusalLine = 0;

    void KeepRefusal(const std::string& reason, const char* file, int line)
    {
        refusal = reason;
        refusalFile = file;
        refusalLine = line;
    }
};

using SVGElements = std::vector<std::unique_ptr<SVGRenderable>>;
} // namespace VectorGraphics
