// Feeds arbitrary text as an SVG document to the XML reader, and every
// attribute value and style text it reports to the length parser, the
// attribute text cutters, the colour parsers and the path data reader with
// its flattening; then to the document
// reader, whose node list is walked with every gradient link resolved,
// every use expanded and every element given a style context and its
// transform list; and last to the document, which builds its element tree. A first byte with its low
// bit set makes the rest UTF-16 code units (little-endian pairs); else every
// byte is one unit.
// Whatever the text, reading ends with the elements or a logged error, in
// time and memory in proportion to the text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGColorNames.h"
#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGException.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"
#include "Libraries/VectorGraphics/SVGTransform.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGPathData.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"
#include "fuzz/FuzzEngine.h"

namespace
{
using namespace VectorGraphics;

void CutText(const std::u16string& value)
{
    SVGLength length(value);
    (void)length.ToString();
    (void)SVGAttributeText::ParseNumbers(value);
    (void)SVGAttributeText::ParseFunctionList(value);
    std::vector<char16_t> commands;
    std::vector<std::u16string> arguments;
    SVGAttributeText::SplitPathData(value, commands, arguments);
    (void)SVGPathSegList(value).Flatten(SVGMatrix().Scale(2));
    std::map<std::u16string, std::u16string> pairs;
    SVGAttributeText::ParseStylePairs(value, pairs);
    (void)SVGAttributeText::ReferenceId(value);
    if (SVGColorNames::IsRgbColor(value))
        (void)SVGColorNames::ParseRgbColor(value);
    (void)SVGColorNames::ParseHexColor(value);
    if (SVGColorNames::IsColorKeyword(value))
        (void)SVGColorNames::GetKeywordColor(value);
}

class CuttingHandler : public SVGXmlContentHandler
{
public:
    void OnStartParsing(SVGXmlParser&) override {}
    void OnStartElement(const std::u16string&, const AttributeList& attributes) override { Cut(attributes); }
    void OnEndElement(const std::u16string&) override {}
    void OnEmptyElement(const std::u16string&, const AttributeList& attributes) override { Cut(attributes); }
    void OnStyleElement(const std::u16string&, const AttributeList& attributes, const std::u16string& text) override
    {
        Cut(attributes);
        CutText(text);
    }

private:
    static void Cut(const AttributeList& attributes)
    {
        if (const auto& map = attributes.get_attrs())
            for (const auto& [name, value] : *map)
                CutText(value);
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (size > 0 && (data[0] & 1))
    {
        for (size_t i = 1; i + 1 < size; i += 2)
            text += char16_t(data[i] | (data[i + 1] << 8));
    }
    else
        text.assign(data, data + size);
    SVGXmlParser parser;
    CuttingHandler handler;
    try
    {
        parser.Parse(text, handler);
    }
    catch (const SVGXmlParseException&)
    {
        // Malformed text is refused with its line and column; nothing else may escape.
    }

    SVGDocumentReader::ResetIds();
    SVGDocumentReader reader;
    if (reader.Read(text))
    {
        SVGStyleContext root;
        for (reader.set_index(0); !reader.IsAtEnd(); reader.MoveNext())
        {
            SVGNode* node = reader.Current();
            if (node->kind >= SVG_ELEMENT_LINEAR_GRADIENT && node->kind <= SVG_ELEMENT_ALTERNATE_RADIAL_GRADIENT)
                reader.ResolveGradientLink();
            else if (node->kind == SVG_ELEMENT_USE && node->type == SVGNodeType::kLeaf)
                reader.ExpandUse();
            node = reader.Current();
            if (node->text)
                root.MergeStyleSheet(*node->text);
            if (node->type == SVGNodeType::kEnd)
                continue;
            const SVGStyleContext style(&root, node->attributes);
            try
            {
                const SVGTransformList transforms(node->attributes.Get(u"transform"));
                (void)transforms.Consolidate();
            }
            catch (const SVGException&)
            {
            }
            NorvaEngine::Rect viewport = style.viewport;
            (void)SVGTransformable::ViewportTransform(node->attributes, viewport, node->type == SVGNodeType::kStart);
        }
    }
    SVGDocumentReader::ClearIds();

    SVGDocumentReader::ResetIds();
    // A model error (a transform with arguments it cannot use) ends the
    // document, as the conversion that reads documents catches it.
    try
    {
        SVGDocument document(text);
        if (SVGGroupElement* root = document.get_root())
            root->SetInheritedTransforms(SVGTransformList());
    }
    catch (const SVGException&)
    {
    }
    SVGDocument::ClearIds();
    return 0;
}
