#pragma once
// SVGElementDrawing: a shape of a document is drawn whole or not at all.
// A kernel's refusal (while the shape was read, or while it is drawn) or
// the document's budget leaves it out with its records taken back, said
// through SVGConversionLog::LeftOut; once the budget is spent, every shape
// after it is left out unseen. A shape refused at one use is refused at its
// other uses met under the same conditions without the work again.
#include <cstdint>
#include <functional>

#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Libraries/VectorGraphics/SVGRenderable.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"

namespace VectorGraphics
{
class SVGElementDrawing
{
public:
    SVGElementDrawing() = delete;

    // A new document: no refusal remembered.
    static void Begin();
    // Draws the element (draw appends its records) unless it is left out.
    // setting: what else its outlines depend on beyond its node, matrix and
    // style (the state of a flattened group it is drawn in; 0 for none).
    static void DrawWhole(const SVGRenderable& element, const AttributeList& attributes, const SVGMatrix& matrix, const SVGStyleContext& style,
                          uint64_t setting, const std::function<void()>& draw);
};
} // namespace VectorGraphics
