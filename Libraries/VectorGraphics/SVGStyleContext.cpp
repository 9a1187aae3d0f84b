/*
 * Resolves how one document element is painted, stroked and clipped from its own attributes, the
 * style sheet and its parent. Presentation attributes, the merged class rules and the style
 * attribute each become a property map, and the three go through ApplyProperties in that order,
 * filtered by Reads. Construct copies what relative lengths, class lookups and clips need from the
 * parent before this, and fills the gaps afterwards. The sheet and the gradient tables are shared
 * by pointer with contexts built under a parent, but class rules take effect at construction, so
 * sheets have to be merged before the elements that use them are built. A gradient fill is kept as
 * an id and looked up each time the fill is queried.
 */
#include "Libraries/VectorGraphics/SVGStyleContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGColorNames.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGGradientBrush.h"
#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Libraries/VectorGraphics/SVGTransform.h"

namespace VectorGraphics
{
namespace
{
// Empty pieces are left out, so "a;;b;" gives "a" and "b", and an empty text gives no parts.
// Pieces of white space alone are kept, so callers trim.
std::vector<std::u16string> SplitDropping(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    // The index runs one past the last character so that the end of the text closes the last
    // piece. The size test has to stay first, because text[i] is out of range there.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator)
        {
            if (i > start)
                parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Empty pieces are kept, so "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers have to cope with empty entries.
std::vector<std::u16string> SplitKeeping(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator)
        {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// A property's value when it is given and reads; one that does not read
// leaves the field as the earlier declarations or the parent left it.
const std::u16string* Find(const SVGDeclarations& properties, const char16_t* name)
{
    const auto found = properties.find(name);
    // Presentation attributes arrive here unfiltered, while style declarations have already passed
    // Reads in ReadDeclarations. Testing again here lets ApplyProperties treat both sources alike.
    return found != properties.end() && SVGStyleContext::Reads(name, found->second) ? &found->second : nullptr;
}

// The keywords of the keyword properties, in the order of their codes.
constexpr std::u16string_view kVisibilityWords[] = {u"visible", u"hidden", u"collapse"};
constexpr std::u16string_view kOverflowWords[] = {u"visible", u"hidden", u"scroll", u"auto"};
constexpr std::u16string_view kRuleWords[] = {u"nonzero", u"evenodd"};
// Caps and joins are stored counting from 1, because Keyword is called with first = 1 for them:
// "butt" is 1, "round" 2, "square" 3. Reordering the words changes the stored codes.
constexpr std::u16string_view kCapWords[] = {u"butt", u"round", u"square"};
constexpr std::u16string_view kJoinWords[] = {u"miter", u"miter-clip", u"round", u"bevel"};

// The comparison is exact and case-sensitive. A word outside the table, such as "inherit" for
// visibility, does not read, which leaves the value already in the field.
template<size_t N>
bool IsKeyword(std::u16string_view value, const std::u16string_view (&words)[N])
{
    return std::find(std::begin(words), std::end(words), value) != std::end(words);
}

// Stores first plus the word's index: "evenodd" with first 0 gives 1, "round" among the caps with
// first 1 gives 2. A null value or an unlisted word leaves the field untouched.
template<size_t N>
void Keyword(const std::u16string* value, const std::u16string_view (&words)[N], int32_t& field, int32_t first)
{
    if (value == nullptr)
        return;
    for (size_t i = 0; i < N; ++i)
        if (*value == words[i])
        {
            field = first + int32_t(i);
            return;
        }
}

bool HasUrl(std::u16string_view value)
{
    return value.find(u"url(") != std::u16string_view::npos;
}

// Code units from 0x80 up count as name characters, so letters outside ASCII pass, as do both
// halves of a surrogate pair.
bool IsNameCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c >= 0x80;
}

// What kind of selector a style sheet rule has, when it is not the one kind
// the conversion reads (one class, ".name"); null for that kind.
const char* UnreadSelectorForm(std::u16string_view selector)
{
    const auto names = [](std::u16string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), IsNameCharacter);
    };
    // ".a.b" does not pass, since the second dot is not a name character; it falls through the
    // tests below to "compound selectors".
    if (selector.size() > 1 && selector[0] == u'.' && names(selector.substr(1)))
        return nullptr;
    // Reading the first character needs a non-empty selector. ParseStyleSheet guarantees that by
    // storing only selectors that are non-empty after trimming.
    if (selector[0] == u'@')
        return "at-rules";
    // Combinators are tested before brackets and colons, so "a:hover b" is reported as a
    // descendant selector and not as a pseudo-class.
    if (selector.find_first_of(u" \t\r\n>+~") != std::u16string_view::npos)
        return "selectors of descendants, children or siblings";
    if (selector.find(u'[') != std::u16string_view::npos)
        return "attribute selectors";
    if (selector.find(u':') != std::u16string_view::npos)
        return "pseudo-class selectors";
    if (selector == u"*")
        return "universal selectors";
    if (selector[0] == u'#' && names(selector.substr(1)))
        return "id selectors";
    if (names(selector))
        return "type selectors";
    return "compound selectors";
}

// Whether the table holds a gradient of that id that paints: one without
// stops paints nothing, as viewers draw it, and the fill falls to the
// colour written after the reference, or to none.
template<class Table>
bool Holds(const std::shared_ptr<Table>& table, const std::u16string& id)
{
    if (id.empty() || table == nullptr)
        return false;
    const auto found = table->find(id);
    // A null element counts as held, and the short circuit keeps get_stops from being called on
    // it. BrushOf gives no brush for such an entry, so callers have to check the optional.
    return found != table->end() && (found->second == nullptr || !found->second->get_stops().empty());
}

// The brush of the table's gradient named id, when there is one.
template<class Brush, class Table>
std::optional<Brush> BrushOf(const std::shared_ptr<Table>& table, const std::u16string& id, const SVGMatrix& matrix)
{
    if (id.empty() || table == nullptr)
        return std::nullopt;
    const auto found = table->find(id);
    // Stops are not looked at here, unlike in Holds, so a gradient without stops still yields a
    // brush although the Is...GradientFill methods do not count it as a fill.
    if (found == table->end() || found->second == nullptr)
        return std::nullopt;
    return Brush(*found->second, matrix);
}
} // namespace

std::optional<SVGStyleSheet> SVGStyleSheetParser::ParseStyleSheet(std::u16string_view text)
{
    if (text.empty())
        return std::nullopt;
    SVGStyleSheet sheet;
    // Cutting at '}' leaves each rule as "selectors{declarations". The text
    // ".a{fill:red}.b{fill:blue}" gives ".a{fill:red", ".b{fill:blue" and a last empty block,
    // which is skipped.
    for (const std::u16string& block : SplitKeeping(text, u'}'))
    {
        if (block.empty())
            continue;
        const std::vector<std::u16string> parts = SplitDropping(block, u'{');
        // A usable rule splits into exactly two parts. A body with nothing in it leaves one part,
        // and a brace opened inside another leaves three; both are passed over.
        if (parts.size() != 2)
        {
            // White space between or after rules also ends up here and is skipped without a
            // message.
            if (!SVGAttributeText::Trim(block).empty())
                SVGConversionLog::WarningOnce("style block", "SVG style sheet: a rule it cannot read ('" + ToUtf8(SVGAttributeText::Trim(block).substr(0, 40)) +
                                                                 "') is left out.");
            continue;
        }
        const SVGDeclarations declarations = ReadDeclarations(parts[1]);
        // A rule whose declarations were all dropped takes no place in the order, so ruleCount
        // counts only rules that gave something.
        if (declarations.empty())
            continue;
        // Style sheets are written with spaces and line breaks around
        // selectors; none of them is part of the selector.
        const size_t order = sheet.ruleCount++;
        // Selectors of one comma list share the same order number, because they belong to one
        // rule. ApplyClassRules relies on equal numbers meaning equal values for a property.
        for (const std::u16string& selector : SplitKeeping(parts[0], u','))
            if (const std::u16string_view trimmed = SVGAttributeText::Trim(selector); !trimmed.empty())
            {
                // The entry is created on first use and reopened when the selector comes again.
                // After ".a{fill:red;stroke:blue} .a{fill:green}" the fill is green with order 1
                // and the stroke is still blue with order 0.
                SVGRule& rule = sheet.rules[std::u16string(trimmed)];
                for (const auto& [name, value] : declarations)
                    rule[name] = SVGDeclaration{value, order};
            }
    }
    if (sheet.rules.empty())
        return std::nullopt;
    return sheet;
}

SVGDeclarations SVGStyleSheetParser::ReadDeclarations(std::u16string_view block)
{
    SVGDeclarations declarations;
    for (const std::u16string& declaration : SplitDropping(block, u';'))
    {
        // Only the first colon separates name from value, so a value with colons of its own stays
        // whole. A piece without a colon is skipped.
        const size_t colon = declaration.find(u':');
        if (colon == std::u16string::npos)
            continue;
        const std::u16string_view name = SVGAttributeText::Trim(std::u16string_view(declaration).substr(0, colon));
        std::u16string_view value = SVGAttributeText::Trim(std::u16string_view(declaration).substr(colon + 1));
        if (name.empty())
            continue;
        // A declaration of weight is read as any other: the conversion's
        // cascade has no weights, which is said once.
        if (const size_t bang = value.rfind(u'!'); bang != std::u16string_view::npos &&
                                                    ToLowerInvariant(SVGAttributeText::Trim(value.substr(bang + 1))) == u"important")
        {
            SVGConversionLog::WarningOnce("style important", "SVG style: '!important' is not weighed by this conversion; '" + ToUtf8(name) + ": " +
                                                                 ToUtf8(value) + "' counts as an ordinary declaration.");
            // The weight is cut off before the value is tested, since "hidden !important" would
            // match no keyword while "hidden" does.
            value = SVGAttributeText::Trim(value.substr(0, bang));
        }
        // Testing before storing keeps an earlier good value: "visibility:hidden;visibility:bogus"
        // leaves "hidden" in the map.
        if (SVGStyleContext::Reads(name, value))
            declarations[std::u16string(name)] = std::u16string(value);
    }
    return declarations;
}

// Only the first character decides and nothing is trimmed, so ".a .b" gives 3 and a text with a
// leading space gives 1.
int32_t SVGStyleSheetParser::SelectorKind(std::u16string_view text)
{
    if (text.empty())
        return 0;
    return text[0] == u'.' ? 3 : text[0] == u'#' ? 2 : 1;
}

bool SVGStyleContext::Reads(std::u16string_view name, std::u16string_view value)
{
    // Tests only whether the text parses; the number and unit are thrown away, and ApplyProperties
    // parses the value again when it stores it.
    const auto length = [](std::u16string_view text) {
        float number = 0.0f;
        uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
        return SVGLength::TryParseLength(text, number, unit);
    };
    // A fill holding a reference reads whatever its id names, since a missing gradient is dealt
    // with by the fallback colour in ApplyProperties. A stroke has no gradient id and must read as
    // a paint.
    if (name == u"fill")
        return HasUrl(value) || SVGPaint(value).kind != SVG_PAINTKIND_UNSET;
    if (name == u"stroke")
        return SVGPaint(value).kind != SVG_PAINTKIND_UNSET;
    if (name == u"opacity" || name == u"fill-opacity" || name == u"stroke-opacity" || name == u"stroke-width" || name == u"stroke-miterlimit" ||
        name == u"stroke-dashoffset")
        return length(value);
    if (name == u"stroke-dasharray")
    {
        if (SVGAttributeText::Trim(value) == u"none")
            return true;
        // One entry that does not read (said once by the length) makes the
        // whole list unreadable, as viewers take it; so does a negative one.
        const std::vector<std::u16string> parts = SVGAttributeText::SplitList(value);
        if (!std::all_of(parts.begin(), parts.end(), length))
            return false;
        // This runs after every part has been found to read, so each one can be built as a length.
        // "4,-2" passes the first test and is refused here.
        const bool negative = std::any_of(parts.begin(), parts.end(), [](const std::u16string& part) { return SVGLength(part).get_value() < 0.0f; });
        if (negative)
            SVGConversionLog::WarningOnce("negative dash", "SVG dash list '" + ToUtf8(value) +
                                                               "' holds a negative length; it counts as not given and the stroke is drawn solid.");
        return !negative;
    }
    if (name == u"visibility")
        return IsKeyword(value, kVisibilityWords);
    // DisplayKeyword returns -1 for an unknown word, so its table is the one list of display
    // values that both this test and ApplyProperties use.
    if (name == u"display")
        return DisplayKeyword(value) >= 0;
    if (name == u"overflow")
        return IsKeyword(value, kOverflowWords);
    if (name == u"clip-rule" || name == u"fill-rule")
        return IsKeyword(value, kRuleWords);
    if (name == u"stroke-linecap")
        return IsKeyword(value, kCapWords);
    if (name == u"stroke-linejoin")
        return IsKeyword(value, kJoinWords);
    if (name == u"color")
    {
        NorvaEngine::Color colour;
        return SVGColorNames::TryParseCssColor(value, colour);
    }
    // Names without a test above count as readable, font-size, clip-path and the markers among
    // them. A font size is checked where it is applied, so bad values must be caught there.
    return true;
}

SVGStyleContext::SVGStyleContext()
{
    SetDefaults();
}

SVGStyleContext::SVGStyleContext(const AttributeList& attributes)
{
    SetDefaults();
    ApplyAttributes(attributes);
    ResolveCurrentColor();
}

// clipSpace is set before Construct runs because ApplyClipPath reads it while the attributes are
// being applied. SetDefaults leaves it alone.
SVGStyleContext::SVGStyleContext(const SVGStyleContext* parent, const AttributeList& attributes, const SVGMatrix& userToDocument)
    : clipSpace(userToDocument)
{
    Construct(parent, attributes);
}

SVGMatrix SVGStyleContext::UserSpaceOf(const SVGTransformList& inherited, const AttributeList& attributes)
{
    // The inherited transforms stand on the left and the element's own on the right. Matrix
    // products do not commute, so swapping them would move the clip paths that are carried by the
    // result.
    return inherited.Consolidate().Multiply(SVGTransformList(attributes.Get(u"transform")).Consolidate());
}

SVGStyleContext::SVGStyleContext(const SVGStyleContext* parent, const AttributeList& attributes)
{
    Construct(parent, attributes);
}

// Works in two halves around ApplyAttributes. Values that the element's own properties build on
// (font size, viewport, sheet, clips) are copied before; fill, stroke and stroke width come after,
// when it is known whether the element gave its own.
void SVGStyleContext::Construct(const SVGStyleContext* parent, const AttributeList& attributes)
{
    // This has to come first: it gives the context a new sheet and new gradient tables, which the
    // parent's pointers then replace. Calling it later would cut the element off from the tree.
    SetDefaults();
    if (parent != nullptr)
    {
        visibility = parent->visibility;
        display = parent->display;
        clipRule = parent->clipRule;
        viewport = parent->viewport;
        fillRule = parent->fillRule;
        currentColor = parent->currentColor;
        fontSize = parent->fontSize;
        // Only the pointer is copied here and for the gradient tables, so what is merged or added
        // through one context is seen through the others of the tree.
        styleSheet = parent->styleSheet;
        linearGradients = parent->linearGradients;
        radialGradients = parent->radialGradients;
        alternateRadialGradients = parent->alternateRadialGradients;
        // The contours are copied by value, so intersecting them with the element's own clip path
        // leaves the parent and siblings unchanged.
        clipContours = CopyContours(parent->clipContours);
        clipsAll = parent->clipsAll;
        boundingBoxClips = parent->boundingBoxClips;
    }
    ApplyAttributes(attributes);
    if (parent != nullptr)
    {
        // A fill of "none" counts as given, since only the unset kind is missing. An element can
        // therefore switch off the fill of its group.
        if (!IsFillGiven())
        {
            // The parent's gradient is passed down by its id alone and the paint stays unset. The
            // test looks in the tables now, so a gradient added after this point is not inherited
            // this way; the element gets the parent's fallback paint instead.
            if (parent->IsLinearGradientFill() || parent->IsRadialGradientFill())
                fillGradientId = parent->fillGradientId;
            else
                fill = parent->fill;
        }
        if (stroke && stroke->kind == SVG_PAINTKIND_UNSET && parent->HasStroke())
            stroke = parent->stroke;
        // The parent's width is already in user units, because ApplyProperties resolves relative
        // ones. With 2em at a font size of 10 the child gets 20, whatever its own font size.
        if (!strokeWidthGiven)
        {
            strokeWidth = SVGLength();
            strokeWidth.value = strokeWidth.valueInSpecifiedUnits = parent->get_strokeWidth();
        }
        // Opacities accumulate down the tree: a parent at 0.5 and an element at 0.5 give 0.25. The
        // element's own factors were multiplied in by ApplyProperties, so each starts from 1.
        opacity *= parent->opacity;
        fillOpacity *= parent->fillOpacity;
        strokeOpacity *= parent->strokeOpacity;
    }
    // This comes last so that the final "color" value is used, whichever source gave it. Paints
    // taken from the parent were resolved there and keep the parent's colour.
    ResolveCurrentColor();
}

// 2em at a font size of 16 gives 32. With a viewport of 300 by 400, 50% gives 150 on axis 0, 200
// on axis 1 and about 176.8 on axis 2, half of sqrt((90000 + 160000) / 2). Font size and viewport
// are read as they stand at the call, so both must be set before.
float SVGStyleContext::Resolve(const SVGLength& length, int32_t axis) const
{
    const float number = length.valueInSpecifiedUnits;
    switch (length.get_unitType())
    {
    case SVG_LENGTHTYPE_EMS: return number * fontSize;
    case SVG_LENGTHTYPE_EXS: return number * fontSize * 0.5f;
    case SVG_LENGTHTYPE_PERCENTAGE:
    {
        // Every axis value other than 0 and 1 takes the diagonal.
        const float across = axis == 0   ? viewport.width
                             : axis == 1 ? viewport.height
                                         : std::sqrt((viewport.width * viewport.width + viewport.height * viewport.height) * 0.5f);
        return number * 0.01f * across;
    }
    default: return length.get_value();
    }
}

void SVGStyleContext::ResolveCurrentColor()
{
    // Changing the kind to a plain colour makes the step final: a second call finds nothing to do,
    // and a later change of currentColor does not reach these paints.
    for (SVGOptionalPaint* paint : {&fill, &stroke})
        if (*paint && (*paint)->kind == SVG_PAINTKIND_CURRENTCOLOR)
        {
            (*paint)->kind = SVG_PAINTKIND_COLOR;
            (*paint)->color = currentColor;
        }
}

// The viewport and clipSpace are not reset here; the other state goes back to its initial value.
void SVGStyleContext::SetDefaults()
{
    fillGradientId.clear();
    currentColor = {0.0f, 0.0f, 0.0f, 1.0f};
    fontSize = kDefaultFontSize;
    strokeWidthGiven = false;
    visibility = display = overflow = clipPathUnits = clipRule = 0;
    opacity = fillOpacity = strokeOpacity = 1.0f;
    // The optional holds a paint from the start. HasFill counts every paint but "none", so an
    // element that names no fill is still filled, while HasStroke also leaves out the unset kind.
    fill = SVGPaint();
    stroke = SVGPaint();
    strokeWidth = SVGLength(SVG_LENGTHTYPE_NUMBER, 1.0f);
    strokeLineCap = 1;
    strokeLineJoin = 1;
    fillRule = 0;
    strokeMiterLimit = SVGLength(SVG_LENGTHTYPE_NUMBER, 4.0f);
    strokeDashArray.reset();
    strokeDashOffset = SVGLength(SVG_LENGTHTYPE_NUMBER, 0.0f);
    // Each call makes a new, empty sheet and new tables rather than clearing the old ones, which
    // other contexts may still share.
    styleSheet = std::make_shared<SVGStyleSheet>();
    clipContours.clear();
    clipsAll = false;
    boundingBoxClips.clear();
    linearGradients = std::make_shared<SVGGradientTable<SVGLinearGradientElement>>();
    radialGradients = std::make_shared<SVGGradientTable<SVGRadialGradientElement>>();
    alternateRadialGradients = std::make_shared<SVGGradientTable<SVGAlternateRadialGradientElement>>();
}

// The index in the table is the stored code, and "none" must stay at index 17 to match
// kDisplayNone. Inserting or reordering words breaks that.
int32_t SVGStyleContext::DisplayKeyword(std::u16string_view text)
{
    static const std::array<const char16_t*, 18> kKeywords = {
        u"inline",          u"block",           u"list-item",          u"run-in",     u"compact",             u"marker",
        u"table",           u"inline-table",    u"table-row-group",    u"table-header-group", u"table-footer-group", u"table-row",
        u"table-column-group", u"table-column", u"table-cell",         u"table-caption", u"inherit",           u"none"};
    for (size_t i = 0; i < kKeywords.size(); ++i)
        if (text == kKeywords[i])
            return int32_t(i);
    return -1;
}

// Runs up to three times per element, once per source. Names are looked up one by one, so unknown
// entries in the map are ignored. The font size has to be handled before the stroke width and
// dashes, which measure it through Resolve.
void SVGStyleContext::ApplyProperties(const SVGDeclarations& properties)
{
    if (properties.empty())
        return;
    // An unreadable opacity is not given: it leaves what is inherited.
    auto factor = [](const std::u16string& text) {
        float number = 0.0f;
        uint16_t unit = SVG_LENGTHTYPE_UNKNOWN;
        if (!SVGLength::TryParseLength(text, number, unit))
            return 1.0f;
        // A percentage is a fraction of full opacity.
        return unit == SVG_LENGTHTYPE_PERCENTAGE ? number * 0.01f : SVGLength(unit, number).get_value();
    };
    Keyword(Find(properties, u"visibility"), kVisibilityWords, visibility, 0);
    // Once display is "none" no later value replaces it, so an element within a group that is not
    // displayed cannot bring itself back.
    if (const std::u16string* value = Find(properties, u"display"); value != nullptr && display != kDisplayNone)
    {
        const int32_t keyword = DisplayKeyword(*value);
        if (keyword >= 0)
            display = keyword;
    }
    Keyword(Find(properties, u"overflow"), kOverflowWords, overflow, 0);
    Keyword(Find(properties, u"clip-rule"), kRuleWords, clipRule, 0);
    if (const std::u16string* value = Find(properties, u"clip-path"))
        ApplyClipPath(*value);
    // The property name is part of the warning's key, so each one left out is reported on its own.
    // A value of "none" asks for nothing and stays silent.
    for (const char16_t* leftOut : {u"filter", u"mask", u"marker-start", u"marker-mid", u"marker-end", u"marker"})
        if (const std::u16string* value = Find(properties, leftOut); value != nullptr && *value != u"none")
            SVGConversionLog::WarningOnce(ToUtf8(leftOut) + " property", "SVG document: the " + ToUtf8(leftOut) + " property is not drawn by this conversion.");
    if (const std::u16string* value = Find(properties, u"color"))
        SVGColorNames::TryParseCssColor(*value, currentColor);
    if (const std::u16string* value = Find(properties, u"font-size"))
    {
        // Relative sizes measure the inherited one; keywords keep it.
        const SVGLength size(*value);
        // The current size is kept aside as the base: 1.5em or 150% of 16 both give 24, and 2ex
        // gives 16.
        const float parentSize = fontSize;
        float resolved = size.get_value();
        if (size.get_unitType() == SVG_LENGTHTYPE_EMS || size.get_unitType() == SVG_LENGTHTYPE_PERCENTAGE)
            resolved = size.valueInSpecifiedUnits * (size.get_unitType() == SVG_LENGTHTYPE_EMS ? parentSize : parentSize * 0.01f);
        else if (size.get_unitType() == SVG_LENGTHTYPE_EXS)
            resolved = size.valueInSpecifiedUnits * parentSize * 0.5f;
        // A size that is zero, negative, not finite or of unknown unit keeps the current one, so
        // em lengths always have a positive base.
        if (size.get_unitType() != SVG_LENGTHTYPE_UNKNOWN && resolved > 0.0f && std::isfinite(resolved))
            fontSize = resolved;
    }
    if (const std::u16string* value = Find(properties, u"fill"))
    {
        if (HasUrl(*value))
        {
            // A paint server this conversion does not draw (a pattern, or
            // no gradient of that id) paints the colour given after the
            // reference, else nothing, never the inherited or default black.
            fillGradientId = SVGAttributeText::ReferenceId(*value);
            // For "url(#a) red" the bracket is at index 6 and the rest trims to "red". For
            // "url(#a)" the rest is empty and "none" is used below.
            const size_t close = value->find(u')');
            const std::u16string_view fallback =
                close == std::u16string::npos ? std::u16string_view() : SVGAttributeText::Trim(std::u16string_view(*value).substr(close + 1));
            // Both the id and this paint are kept, and the gradient tests decide between them at
            // query time. As "none" is not the unset kind, IsFillGiven holds even when the id
            // names nothing, and the parent's fill is not taken.
            fill = SVGPaint(fallback.empty() ? std::u16string_view(u"none") : fallback);
        }
        else
            fill = SVGPaint(*value);
    }
    if (const std::u16string* value = Find(properties, u"opacity"))
        opacity *= factor(*value);
    if (const std::u16string* value = Find(properties, u"fill-opacity"))
        fillOpacity *= factor(*value);
    if (const std::u16string* value = Find(properties, u"stroke-opacity"))
        strokeOpacity *= factor(*value);
    Keyword(Find(properties, u"fill-rule"), kRuleWords, fillRule, 0);
    if (const std::u16string* value = Find(properties, u"stroke"))
        stroke = SVGPaint(*value);
    // An unreadable width is not given: the inherited one, or 1, is kept.
    float widthNumber = 0.0f;
    uint16_t widthUnit = SVG_LENGTHTYPE_UNKNOWN;
    if (const std::u16string* value = Find(properties, u"stroke-width"); value != nullptr && SVGLength::TryParseLength(*value, widthNumber, widthUnit))
    {
        // The flag stops Construct from replacing this width by the parent's, even when both
        // happen to be equal.
        strokeWidthGiven = true;
        strokeWidth = SVGLength(widthUnit, widthNumber);
        const uint16_t unit = strokeWidth.get_unitType();
        // Relative widths are turned into a plain number now, because get_strokeWidth knows
        // neither font size nor viewport and children inherit its result. 0.5em at a font size of
        // 16 is stored as 8.
        if (unit == SVG_LENGTHTYPE_EMS || unit == SVG_LENGTHTYPE_EXS || unit == SVG_LENGTHTYPE_PERCENTAGE)
            strokeWidth = SVGLength(SVG_LENGTHTYPE_NUMBER, Resolve(strokeWidth, 2));
    }
    Keyword(Find(properties, u"stroke-linecap"), kCapWords, strokeLineCap, 1);
    Keyword(Find(properties, u"stroke-linejoin"), kJoinWords, strokeLineJoin, 1);
    if (const std::u16string* value = Find(properties, u"stroke-miterlimit"))
        strokeMiterLimit = SVGLength(*value);
    if (const std::u16string* value = Find(properties, u"stroke-dasharray"))
    {
        // The new list replaces the old one as a whole, and "none" leaves the optional empty. "5,
        // 10%" in a viewport of 100 by 100 gives 5 and 10, the diagonal measure being 100.
        strokeDashArray.reset();
        if (SVGAttributeText::Trim(*value) != u"none")
        {
            // Dash lengths are written apart by commas, white space or both;
            // relative ones measure the viewport's diagonal, as a width does.
            strokeDashArray.emplace();
            for (const std::u16string& part : SVGAttributeText::SplitList(*value))
            {
                const SVGLength dash(part);
                const uint16_t unit = dash.get_unitType();
                strokeDashArray->push_back(unit == SVG_LENGTHTYPE_EMS || unit == SVG_LENGTHTYPE_EXS || unit == SVG_LENGTHTYPE_PERCENTAGE ? Resolve(dash, 2)
                                                                                                                                        : dash.get_value());
            }
        }
    }
    if (const std::u16string* value = Find(properties, u"stroke-dashoffset"))
        strokeDashOffset = SVGLength(*value);
}

// Later sources overwrite earlier ones, so the order of the three calls is the precedence: a class
// rule beats an attribute such as fill="red", and the style attribute beats both.
void SVGStyleContext::ApplyAttributes(const AttributeList& attributes)
{
    // The whole attribute map is handed over, including entries that are no properties;
    // ApplyProperties takes out only the names it knows.
    if (const auto& map = attributes.get_attrs())
        ApplyProperties(*map);
    ApplyClassRules(attributes);
    ApplyStyleAttribute(attributes.Get(u"style"));
}

void SVGStyleContext::ApplyStyleAttribute(std::u16string_view text)
{
    if (text.empty())
        return;
    ApplyProperties(SVGStyleSheetParser::ReadDeclarations(text));
}

void SVGStyleContext::ApplyClassRules(const AttributeList& attributes)
{
    if (styleSheet == nullptr || styleSheet->rules.empty())
        return;
    const std::u16string& classes = attributes.Get(u"class");
    if (classes.empty())
        return;
    // Of the declarations the classes give for one property, the one of the
    // latest rule in the sheet, whatever the order the classes are named in.
    std::map<std::u16string, const SVGDeclaration*> latest;
    for (const std::u16string& name : SplitKeeping(classes, u' '))
    {
        // The key begins with a dot, so rules stored under forms such as "#id" or "rect" are not
        // found from here.
        const auto rule = styleSheet->rules.find(u"." + name);
        if (rule == styleSheet->rules.end())
            continue;
        for (const auto& [property, declaration] : rule->second)
        {
            // A new map entry starts as null and takes the first declaration. If ".a" gives a red
            // fill at order 0 and ".b" a blue one at order 1, class="b a" and class="a b" both end
            // up blue.
            const SVGDeclaration*& kept = latest[property];
            if (kept == nullptr || declaration.order > kept->order)
                kept = &declaration;
        }
    }
    // The pointers in latest lead into the shared sheet, which does not change during this call.
    // The winning values are copied out and applied in one pass.
    SVGDeclarations merged;
    for (const auto& [property, declaration] : latest)
        merged[property] = declaration->value;
    ApplyRule(&merged);
}

void SVGStyleContext::ApplyRule(const SVGDeclarations* rule)
{
    if (rule != nullptr && !rule->empty())
        ApplyProperties(*rule);
}

// Needs a non-null styleSheet, which SetDefaults provides. The rules land in the shared sheet and
// reach contexts built afterwards; those already built are not styled again.
void SVGStyleContext::MergeStyleSheet(std::u16string_view text)
{
    if (text.empty())
        return;
    std::optional<SVGStyleSheet> parsed = SVGStyleSheetParser::ParseStyleSheet(text);
    if (!parsed)
        return;
    // Rules are applied by class alone; one of another form would be
    // dropped without a word, so each form is said once.
    for (const auto& [selector, rule] : parsed->rules)
        if (const char* form = UnreadSelectorForm(selector))
            SVGConversionLog::WarningOnce(std::string("style form ") + form, "SVG style sheet: " + std::string(form) + " ('" +
                                                                                 ToUtf8(std::u16string_view(selector).substr(0, 40)) +
                                                                                 "') are not read by this conversion; only rules of one class ('.name') are.");
    // A later rule of a selector gives what it gives and leaves the rest of
    // the earlier ones standing.
    const size_t placed = styleSheet->ruleCount;
    // The text's own order numbers start at 0 and are shifted past the rules already read. With 3
    // rules in the sheet, the new ones become 3, 4 and so on and win over the earlier ones.
    for (const auto& [selector, rule] : parsed->rules)
    {
        SVGRule& merged = styleSheet->rules[selector];
        for (const auto& [property, declaration] : rule)
            merged[property] = SVGDeclaration{declaration.value, placed + declaration.order};
    }
    // The count grows by rules, not selectors, and only once they are placed, so the next style
    // element continues after them.
    styleSheet->ruleCount += parsed->ruleCount;
}

// Each call narrows what is visible. User-space contours are cut against those inherited,
// bounding-box ones are collected for drawing time, and clipsAll is set when nothing remains.
void SVGStyleContext::ApplyClipPath(std::u16string_view value)
{
    if (!HasUrl(value))
        return;
    const std::u16string id = SVGAttributeText::ReferenceId(value);
    std::u16string units;
    SVGContourList contours;
    // Shapes are found through the document being read; outside one, or
    // naming nothing, a reference clips nothing.
    if (id.empty() || !SVGClipPaths::ContoursOf(id, units, contours))
        return;
    // Units are compared without regard to case. Units that are neither of the two names leave
    // clipPathUnits as it is, and the contours are then handled as user-space ones.
    const std::u16string lower = ToLowerInvariant(units);
    const bool boxUnits = lower == u"objectboundingbox";
    if (lower == u"userspaceonuse")
        clipPathUnits = 0;
    else if (boxUnits)
        clipPathUnits = 1;
    // A clip path that holds no shape leaves nothing visible.
    if (contours.empty())
    {
        clipsAll = true;
        return;
    }
    if (boxUnits)
    {
        boundingBoxClips.push_back(std::move(contours));
        return;
    }
    // Points are carried into the document's space, so that contours from elements with different
    // transforms can be intersected. Without a clipSpace they are used as they are.
    if (clipSpace)
        for (SVGPoints& contour : contours)
            for (NorvaEngine::Vector2& p : contour)
                p = clipSpace->TransformPoint(p.x, p.y);
    // Empty contours mean that there was no clip so far, so the new ones are taken whole. After
    // clips that did not meet the list is empty too, but clipsAll stays set and still hides the
    // element.
    if (clipContours.empty())
    {
        clipContours = std::move(contours);
        return;
    }
    // Moving clipContours out leaves it unspecified, so the next statement has to assign it. A
    // null result is treated as an empty intersection.
    const SVGContourListPtr clipped = SVGClipperBridge::IntersectContourSets(std::make_shared<SVGContourList>(std::move(clipContours)),
                                                                             std::make_shared<SVGContourList>(std::move(contours)));
    clipContours = clipped != nullptr ? *clipped : SVGContourList();
    if (clipContours.empty())
        clipsAll = true;
}

bool SVGStyleContext::HasFill() const
{
    if (IsLinearGradientFill() || IsRadialGradientFill())
        return true;
    return fill && fill->kind != SVG_PAINTKIND_NONE;
}

// An unset stroke does not paint, unlike an unset fill: an element that names neither is filled
// but not stroked.
bool SVGStyleContext::HasStroke() const
{
    return stroke && stroke->kind != SVG_PAINTKIND_UNSET && stroke->kind != SVG_PAINTKIND_NONE;
}

bool SVGStyleContext::IsFillGiven() const
{
    return (fill && fill->kind != SVG_PAINTKIND_UNSET) || IsLinearGradientFill() || IsRadialGradientFill();
}

// Looks at the paint alone, without the gradients, so it is also true for the fallback colour
// written after a reference.
bool SVGStyleContext::HasPaintFill() const
{
    return fill && fill->kind != SVG_PAINTKIND_NONE;
}

bool SVGStyleContext::IsLinearGradientFill() const
{
    return Holds(linearGradients, fillGradientId);
}

bool SVGStyleContext::IsRadialGradientFill() const
{
    return Holds(radialGradients, fillGradientId);
}

bool SVGStyleContext::IsAlternateRadialGradientFill() const
{
    return Holds(alternateRadialGradients, fillGradientId);
}

std::optional<SVGLinearGradientBrush> SVGStyleContext::CreateLinearBrush(const SVGMatrix& matrix) const
{
    return BrushOf<SVGLinearGradientBrush>(linearGradients, fillGradientId, matrix);
}

std::optional<SVGRadialGradientBrush> SVGStyleContext::CreateRadialBrush(const SVGMatrix& matrix) const
{
    return BrushOf<SVGRadialGradientBrush>(radialGradients, fillGradientId, matrix);
}

std::optional<SVGAlternateRadialGradientBrush> SVGStyleContext::CreateAlternateRadialBrush(const SVGMatrix& matrix) const
{
    return BrushOf<SVGAlternateRadialGradientBrush>(alternateRadialGradients, fillGradientId, matrix);
}

// The gradients are asked before the paint because a referenced fill also carries a fallback
// paint, which would otherwise win. If an id is in more than one table, linear comes before radial
// and radial before alternate radial.
int32_t SVGStyleContext::GetFillKind() const
{
    if (IsLinearGradientFill())
        return 1;
    if (IsRadialGradientFill())
        return 2;
    if (IsAlternateRadialGradientFill())
        return 3;
    if (HasPaintFill())
        return 0;
    return HasStroke() ? 4 : 5;
}

// A gradient added under an id already in the table replaces the earlier one, also for contexts
// built before, as they share the table and look the id up when asked.
void SVGStyleContext::AddLinearGradient(const std::u16string& id, std::shared_ptr<SVGLinearGradientElement> element)
{
    (*linearGradients)[id] = std::move(element);
}

void SVGStyleContext::AddRadialGradient(const std::u16string& id, std::shared_ptr<SVGRadialGradientElement> element)
{
    (*radialGradients)[id] = std::move(element);
}

void SVGStyleContext::AddAlternateRadialGradient(const std::u16string& id, std::shared_ptr<SVGAlternateRadialGradientElement> element)
{
    (*alternateRadialGradients)[id] = std::move(element);
}

// Contours without points are dropped, so a list of nothing but empty contours copies to an empty
// list, which ApplyClipPath takes as no clip so far.
SVGContourList SVGStyleContext::CopyContours(const SVGContourList& contours)
{
    SVGContourList copy;
    for (const SVGPoints& contour : contours)
        if (!contour.empty())
            copy.push_back(contour);
    return copy;
}
} // namespace VectorGraphics
