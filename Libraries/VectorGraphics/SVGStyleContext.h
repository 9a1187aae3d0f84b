#pragma once
// SVGStyleContext: the presentation state of one document element: whether
// and how it is filled and stroked, its opacities, clipping and viewport.
// It is built once, as a viewer's cascade gives it: the defaults, the
// element's presentation attributes, the style-sheet rules of its class
// names, its style attribute, and what the parent passes down for what none
// of them gives. The style sheet and the gradient tables are one set of
// maps shared by the whole element tree; clip contours are a copy per
// element.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"

namespace VectorGraphics
{
class SVGLinearGradientElement;
class SVGRadialGradientElement;
class SVGAlternateRadialGradientElement;
class SVGLinearGradientBrush;
class SVGRadialGradientBrush;
class SVGAlternateRadialGradientBrush;
struct SVGMatrix;
class SVGTransformList;

using SVGDeclarations = std::map<std::u16string, std::u16string>;
// A declaration of a style sheet, and the place of its rule among the
// rules read so far: an element's classes apply per property in sheet order.
struct SVGDeclaration
{
    std::u16string value;
    size_t order = 0;
};
// One selector's declarations, merged per property over every rule that
// names it, the later rule winning.
using SVGRule = std::map<std::u16string, SVGDeclaration>;
struct SVGStyleSheet
{
    std::map<std::u16string, SVGRule> rules;
    // Rules read so far, which places the next one.
    size_t ruleCount = 0;
};
template<class Element>
using SVGGradientTable = std::map<std::u16string, std::shared_ptr<Element>>;

class SVGStyleSheetParser
{
public:
    SVGStyleSheetParser() = delete;

    // Selectors to their declarations, trimmed, each rule placed by its
    // order in the text; none for a text without a usable rule.
    static std::optional<SVGStyleSheet> ParseStyleSheet(std::u16string_view text);
    // The declarations of a block (a rule's, or a style attribute's) as CSS
    // reads them: "name: value" pairs apart by ';', trimmed, a later one of
    // a name replacing an earlier; "!important" is read past (said once)
    // and a declaration whose value does not read is dropped.
    static SVGDeclarations ReadDeclarations(std::u16string_view block);
    // 0 empty, 1 element, 2 identifier (#), 3 class (.).
    static int32_t SelectorKind(std::u16string_view text);
};

class SVGStyleContext
{
public:
    static constexpr int32_t kDisplayNone = 17;

    SVGStyleContext();
    // The document root's: its attributes, then its class rules.
    explicit SVGStyleContext(const AttributeList& attributes);
    // An element's under parent (which may be null).
    SVGStyleContext(const SVGStyleContext* parent, const AttributeList& attributes);
    // The same for an element whose user space reaches the document by
    // userToDocument: clip paths in user-space units are carried by it.
    SVGStyleContext(const SVGStyleContext* parent, const AttributeList& attributes, const SVGMatrix& userToDocument);
    // The matrix from an element's user space (its own transform within
    // the inherited ones) to the document.
    static SVGMatrix UserSpaceOf(const SVGTransformList& inherited, const AttributeList& attributes);

    NorvaEngine::Rect viewport{};
    int32_t visibility = 0;
    int32_t display = 0;
    int32_t overflow = 0;
    int32_t clipPathUnits = 0;
    int32_t clipRule = 0;
    float opacity = 1.0f;
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    SVGOptionalPaint fill;
    SVGOptionalPaint stroke;
    SVGLength strokeWidth;
    SVGLength strokeMiterLimit;
    std::optional<std::vector<float>> strokeDashArray;
    SVGLength strokeDashOffset;
    bool strokeWidthGiven = false;
    int32_t strokeLineCap = 1;
    int32_t strokeLineJoin = 1;
    int32_t fillRule = 0;
    std::shared_ptr<SVGStyleSheet> styleSheet;
    SVGContourList clipContours;
    // A clip path that leaves nothing (an empty one, or clips that do not
    // meet): the element draws nothing.
    bool clipsAll = false;
    // Clip paths in bounding-box units, in the unit square: each is laid
    // over the bounds of the shape it clips when the shape is drawn.
    std::vector<SVGContourList> boundingBoxClips;
    // Where this element's user space lies in the document, for its clip
    // paths in user-space units.
    std::optional<SVGMatrix> clipSpace;
    std::shared_ptr<SVGGradientTable<SVGLinearGradientElement>> linearGradients;
    std::shared_ptr<SVGGradientTable<SVGRadialGradientElement>> radialGradients;
    std::shared_ptr<SVGGradientTable<SVGAlternateRadialGradientElement>> alternateRadialGradients;
    std::u16string fillGradientId;
    // The "color" property, which paints of "currentColor" take; inherited.
    NorvaEngine::Color currentColor{0.0f, 0.0f, 0.0f, 1.0f};
    // The "font-size" property in user units (inherited), which lengths in
    // em and ex measure.
    float fontSize = kDefaultFontSize;
    static constexpr float kDefaultFontSize = 16.0f;

    // A length in user units: em and ex by the font size, percentages of
    // the viewport's width (axis 0), height (1) or normalised diagonal (2).
    float Resolve(const SVGLength& length, int32_t axis) const;

    void SetViewport(float x, float y, float width, float height) { viewport = {x, y, width, height}; }
    float get_strokeWidth() const { return strokeWidth.get_value(); }
    float get_strokeMiterLimit() const { return strokeMiterLimit.get_value(); }
    float get_strokeDashOffset() const { return strokeDashOffset.get_value(); }
    SVGOptionalPaint GetStrokePaint() const { return HasStroke() ? stroke : std::nullopt; }

    void SetDefaults();
    void Construct(const SVGStyleContext* parent, const AttributeList& attributes);
    // The properties of the map that read (see Reads); the rest is left as it was.
    void ApplyProperties(const SVGDeclarations& properties);
    // An element's own properties in the order a viewer's cascade gives
    // them: its presentation attributes, the rules of its classes, its
    // style attribute.
    void ApplyAttributes(const AttributeList& attributes);
    void ApplyStyleAttribute(std::u16string_view text);
    // The rules of the element's classes, merged per property in sheet order.
    void ApplyClassRules(const AttributeList& attributes);
    void ApplyRule(const SVGDeclarations* rule);
    // The rules of a style element join the sheet, per property.
    void MergeStyleSheet(std::u16string_view text);
    // Whether a property's value reads, as CSS keeps only declarations that
    // do: a paint, length, dash list or keyword that does not is not given,
    // and the value it would have replaced stands. Paints and lengths say so
    // once; a dash list with a negative entry is said once too.
    static bool Reads(std::u16string_view name, std::u16string_view value);
    void ApplyClipPath(std::u16string_view value);
    // Paints of "currentColor" become the colour of the "color" property.
    void ResolveCurrentColor();

    bool HasFill() const;
    bool HasStroke() const;
    bool IsFillGiven() const;
    bool HasPaintFill() const;
    bool IsLinearGradientFill() const;
    bool IsRadialGradientFill() const;
    bool IsAlternateRadialGradientFill() const;
    // 1 linear, 2 radial, 3 alternate radial, 0 paint, 4 stroke only, 5 nothing.
    int32_t GetFillKind() const;
    // The brush of the fill gradient of that kind through matrix; none when
    // the fill names no such gradient (SVGGradientBrush.h has the classes).
    std::optional<SVGLinearGradientBrush> CreateLinearBrush(const SVGMatrix& matrix) const;
    std::optional<SVGRadialGradientBrush> CreateRadialBrush(const SVGMatrix& matrix) const;
    std::optional<SVGAlternateRadialGradientBrush> CreateAlternateRadialBrush(const SVGMatrix& matrix) const;

    void AddLinearGradient(const std::u16string& id, std::shared_ptr<SVGLinearGradientElement> element);
    void AddRadialGradient(const std::u16string& id, std::shared_ptr<SVGRadialGradientElement> element);
    void AddAlternateRadialGradient(const std::u16string& id, std::shared_ptr<SVGAlternateRadialGradientElement> element);

    // Copies of the contours that have points.
    static SVGContourList CopyContours(const SVGContourList& contours);
    static int32_t DisplayKeyword(std::u16string_view text);
};
} // namespace VectorGraphics
