#pragma once
// SVGDocument and SVGGroupElement: document text to element tree. The
// document reads the text, finds its root svg element and builds the root
// group; every group owns the elements made from its child nodes (shapes,
// paths, nested groups and expanded uses), its style context and its
// transforms, and hands its accumulated transforms down to them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGRenderable.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"
#include "Libraries/VectorGraphics/SVGTransform.h"

namespace VectorGraphics
{
class SVGGroupElement : public SVGTransformable, public SVGRenderable
{
public:
    // Groups open inside each other at most while a document is read;
    // deeper ones (which only use expansions can make) are left out.
    static constexpr int32_t kMaxNesting = 512;

    // Reads the reader's current start node and its children, leaving the
    // reader on the group's end node.
    SVGGroupElement(SVGDocumentReader& reader, const SVGTransformList& inherited, const SVGStyleContext* parentStyle, bool isRoot);

    const std::u16string& get_name() const { return name; }
    // "g", "svg", "symbol" or "use", as the document names it.
    std::u16string_view get_tagName() const;
    const AttributeList& get_attributes() const { return attributes; }
    const SVGElements& get_children() const { return children; }
    const SVGStyleContext& get_style() const { return style; }
    bool get_isRoot() const { return isRoot; }
    const SVGMatrix& get_viewportTransform() const { return viewportTransform; }

    void SetInheritedTransforms(const SVGTransformList& list) override;

private:
    // Children of a nested viewport are cut to its rectangle, carried to
    // the document by the transforms around it.
    void CutToViewport(const NorvaEngine::Rect& placement, const SVGTransformList& inherited);

    std::u16string name;
    int32_t kind = 0;
    AttributeList attributes;
    SVGElements children;
    SVGDocumentReader* reader = nullptr;
    SVGStyleContext style;
    bool isRoot = false;
    SVGMatrix viewportTransform;
};

class SVGDocument
{
public:
    // False from Read when the text is malformed (the error logged by the
    // reader) or holds no svg element (logged here); the root is then null.
    explicit SVGDocument(std::u16string_view text);

    bool get_isRead() const { return root != nullptr; }
    SVGGroupElement* get_root() const { return root.get(); }
    SVGDocumentReader& get_reader() { return reader; }
    static void ClearIds() { SVGDocumentReader::ClearIds(); }

private:
    SVGDocumentReader reader;
    std::unique_ptr<SVGGroupElement> root;
};
} // namespace VectorGraphics
