#pragma once
// Rendering the element tree of a document into mesh records, and the whole
// conversion of SVG text into one engine mesh with its materials: a fill
// and a stroke record per drawn shape or path, in document order, then the
// records' assembly.
#include <cstdint>
#include <functional>
#include <string_view>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/VectorGraphics/SVGRenderable.h"

namespace VectorGraphics
{
class SVGConversion
{
public:
    SVGConversion() = delete;

    // Appends the element's records (a group's: its children's, in order).
    static void Render(const SVGRenderable& element);
    // outerOpacity: the opacity the element's parent carries; backwards:
    // the element is met inside a group whose shapes are drawn last first.
    static void RenderWithin(const SVGRenderable& element, float outerOpacity, bool backwards);
    // Null, with the reason logged, for text that is no document or draws
    // nothing. One conversion at a time: it uses the class-wide state.
    static NorvaEngine::Mesh* Convert(std::u16string_view text, float quality, trx::Array<NorvaEngine::Material*>*& materials);
    // The same, handing the mesh (or null) to inspect while the conversion's
    // records and contour records still hold the document.
    static NorvaEngine::Mesh* Convert(std::u16string_view text, float quality, trx::Array<NorvaEngine::Material*>*& materials,
                                      const std::function<void(NorvaEngine::Mesh*)>& inspect);
};
} // namespace VectorGraphics
