/*
 * Turns SVG transform text and viewport attributes into matrices. A transform attribute is split
 * into functions, each becoming an SVGTransform that holds its matrix, and SVGTransformList chains
 * them in immutable shared parts that carry the running product. SVGTransformable joins an
 * inherited and an own list into a combined one, which has to be rebuilt whenever either changes.
 * The viewport functions are static: they read an element's attributes, return the matrix that
 * places its content, and overwrite the viewport passed in with the space that content is measured
 * in. SVGUVTransform stands apart and converts between position, rotation and scale and a 4x4
 * matrix.
 */
#include "Libraries/VectorGraphics/SVGTransform.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGException.h"
#include "Libraries/VectorGraphics/SVGLength.h"
#include "Libraries/VectorGraphics/SVGViewBoxFit.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Rect;
using NorvaEngine::Vector2;

namespace
{
// A piece that does not parse still takes its place in the result, so the constructor's count
// check sees as many numbers as were written: the pieces 5 and x give {5, 0}, which is a
// two-number translate.
std::vector<float> ReadNumbers(std::u16string_view text)
{
    std::vector<float> numbers;
    for (const std::u16string& piece : SVGAttributeText::SplitNumbers(text))
    {
        float value = 0.0f;
        if (!ParseInvariantFloat(piece, value))
        {
            // At most 64 UTF-16 units go into the message and its key, so a huge attribute cannot
            // flood the log. Two bad pieces that agree in those units share one key.
            const std::string shown = ToUtf8(std::u16string_view(piece).substr(0, 64));
            SVGConversionLog::WarningOnce("transform number " + shown, "SVG transform: '" + shown + "' is no number; it counts as 0.");
            // Whatever the failed parse left in value is discarded.
            value = 0.0f;
        }
        numbers.push_back(value);
    }
    return numbers;
}

// Never returning is part of the contract: the skew and matrix branches index n right after
// calling this, without an else.
[[noreturn]] void WrongCount(const char* function, size_t count)
{
    throw SVGException(SVGException::kPackageError,
                       std::string("SVG transform ") + function + " takes " + std::to_string(count) + " numbers, which it cannot use.");
}

float LengthOr(const AttributeList& attributes, const char16_t* name, float fallback)
{
    const std::u16string& text = attributes.Get(name);
    return text.empty() ? fallback : SVGLength(text).get_value();
}

// The element's preserveAspectRatio, centred and met where it says nothing.
void ReadAspectRatio(const AttributeList& attributes, SVGAlign& align, SVGMeetOrSlice& meetOrSlice)
{
    // Both results are set before the early return because callers pass in uninitialised
    // variables.
    align = SVGAlign::xMidYMid;
    meetOrSlice = SVGMeetOrSlice::meet;
    const std::u16string& aspectText = attributes.Get(u"preserveAspectRatio");
    if (aspectText.empty())
        return;
    const std::vector<std::u16string> words = SVGAttributeText::SplitList(aspectText);
    align = SVGAspectRatio::ParseAlign(words);
    meetOrSlice = SVGAspectRatio::ParseMeetOrSlice(words);
}
} // namespace

SVGTransform::SVGTransform(std::u16string_view name, std::u16string_view arguments)
{
    // The arguments are read before the name is looked at, so bad numbers are logged for an
    // unknown function too. With no numbers at all, each of the six known functions throws.
    const std::vector<float> n = ReadNumbers(arguments);
    if (name == u"translate")
    {
        // A single number moves along x only, while a single number for scale applies to both
        // axes: translate(4) is (4, 0), but scale(4) is (4, 4).
        if (n.size() == 2)
            SetTranslate(n[0], n[1]);
        else if (n.size() == 1)
            SetTranslate(n[0], 0.0f);
        else
            WrongCount("translate", n.size());
    }
    else if (name == u"rotate")
    {
        // Three numbers are the angle and the centre to turn about. Two are refused, since a
        // centre needs both coordinates.
        if (n.size() == 3)
            SetRotate(n[0], n[1], n[2]);
        else if (n.size() == 1)
            SetRotate(n[0]);
        else
            WrongCount("rotate", n.size());
    }
    else if (name == u"scale")
    {
        if (n.size() == 2)
            SetScale(n[0], n[1]);
        else if (n.size() == 1)
            SetScale(n[0], n[0]);
        else
            WrongCount("scale", n.size());
    }
    else if (name == u"skewX")
    {
        if (n.size() != 1)
            WrongCount("skewX", n.size());
        SetSkewX(n[0]);
    }
    else if (name == u"skewY")
    {
        if (n.size() != 1)
            WrongCount("skewY", n.size());
        SetSkewY(n[0]);
    }
    else if (name == u"matrix")
    {
        if (n.size() != 6)
            WrongCount("matrix", n.size());
        SetMatrix(SVGMatrix(n[0], n[1], n[2], n[3], n[4], n[5]));
    }
    else
        type = SVG_TRANSFORM_UNKNOWN;
}

float SVGTransform::get_angle() const
{
    // The type decides whether the angle means anything. SetMatrix, SetTranslate and SetScale
    // leave an earlier angle in the field, and this test keeps it from showing.
    return type == SVG_TRANSFORM_ROTATE || type == SVG_TRANSFORM_SKEWX || type == SVG_TRANSFORM_SKEWY ? float(angle) : 0.0f;
}

void SVGTransform::SetMatrix(const SVGMatrix& m)
{
    type = SVG_TRANSFORM_MATRIX;
    matrix = m;
}

void SVGTransform::SetTranslate(float tx, float ty)
{
    type = SVG_TRANSFORM_TRANSLATE;
    matrix = SVGMatrix::Identity().Translate(tx, ty);
}

void SVGTransform::SetScale(float sx, float sy)
{
    type = SVG_TRANSFORM_SCALE;
    matrix = SVGMatrix::Identity().ScaleNonUniform(sx, sy);
}

void SVGTransform::SetRotate(float degrees)
{
    type = SVG_TRANSFORM_ROTATE;
    angle = degrees;
    matrix = SVGMatrix::Identity().Rotate(degrees);
}

void SVGTransform::SetRotate(float degrees, float cx, float cy)
{
    type = SVG_TRANSFORM_ROTATE;
    angle = degrees;
    // Read from the right: the centre is moved to the origin, the turn is made there, and the
    // centre is moved back. For rotate(90, 10, 0) the point (0, 0) goes to (-10, 0), then (0,
    // -10), then (10, -10), while (10, 0) stays put. Only the degrees are kept beside the matrix;
    // the centre survives only inside it.
    matrix = SVGMatrix::Identity().Translate(cx, cy).Rotate(degrees).Translate(-cx, -cy);
}

void SVGTransform::SetSkewX(float degrees)
{
    type = SVG_TRANSFORM_SKEWX;
    angle = degrees;
    matrix = SVGMatrix::Identity().SkewX(degrees);
}

void SVGTransform::SetSkewY(float degrees)
{
    type = SVG_TRANSFORM_SKEWY;
    angle = degrees;
    matrix = SVGMatrix::Identity().SkewY(degrees);
}

SVGTransformList::SVGTransformList(std::u16string_view text)
{
    // The items are gathered first and stored in one go, so the whole attribute becomes a single
    // part whose items AppendItems can share. An exception from any function leaves no list
    // behind.
    std::vector<SVGTransform> items;
    for (const SVGFunctionItem& item : SVGAttributeText::ParseFunctionList(text))
        items.emplace_back(item.name, item.arguments);
    Set(std::move(items));
}

// Builds a new part on top of prefix, which may be null, and never alters the prefix itself, as
// other lists may hold it. The cost depends on the new items alone because the prefix already
// carries its count, product and rotation.
std::shared_ptr<const SVGTransformList::Part> SVGTransformList::MakePart(std::shared_ptr<const Part> prefix,
                                                                         std::shared_ptr<const std::vector<SVGTransform>> items)
{
    auto made = std::make_shared<Part>();
    // The product as the items one after another give it: the first item
    // outermost; items of unknown type count as the identity.
    bool first = prefix == nullptr || !prefix->anyMatrix;
    // While first is true no item has supplied a matrix, and the first one found is taken as it is
    // instead of being multiplied.
    SVGMatrix result = first ? SVGMatrix() : prefix->consolidated;
    float rotation = prefix != nullptr ? prefix->rotation : 0.0f;
    for (const SVGTransform& item : *items)
    {
        // Only rotate items add up, although get_angle also answers for skews: rotate(30)
        // skewX(20) rotate(15) comes to 45. The sum is not wrapped at 360.
        if (item.get_type() == SVG_TRANSFORM_ROTATE)
            rotation += item.get_angle();
        if (!item.get_matrix())
            continue;
        result = first ? *item.get_matrix() : result.Multiply(*item.get_matrix());
        first = false;
    }
    // Counts the prefix's items as well: 3 items on a prefix of 2 give 5. This has to come before
    // prefix and items are moved into the part below.
    made->count = (prefix != nullptr ? prefix->count : 0) + int32_t(items->size());
    made->anyMatrix = !first;
    made->consolidated = result;
    made->rotation = rotation;
    made->prefix = std::move(prefix);
    made->items = std::move(items);
    return made;
}

void SVGTransformList::Set(std::vector<SVGTransform> items)
{
    // An empty list is a null part, never a part without items. The other methods rely on this
    // when they test part for null.
    part = items.empty() ? nullptr : MakePart(nullptr, std::make_shared<const std::vector<SVGTransform>>(std::move(items)));
}

std::vector<SVGTransform> SVGTransformList::AllItems() const
{
    // The chain links from the last part back to the first, so the parts are collected that way
    // and then walked in reverse to restore list order.
    std::vector<const Part*> parts;
    for (const Part* at = part.get(); at != nullptr; at = at->prefix.get())
        parts.push_back(at);
    std::vector<SVGTransform> items;
    items.reserve(size_t(get_count()));
    for (auto at = parts.rbegin(); at != parts.rend(); ++at)
        items.insert(items.end(), (*at)->items->begin(), (*at)->items->end());
    return items;
}

int32_t SVGTransformList::get_count() const
{
    return part != nullptr ? part->count : 0;
}

const SVGTransform& SVGTransformList::GetItem(int32_t index) const
{
    // An empty list has count 0 and fails for every index, so part is not null past this check.
    if (index < 0 || index >= get_count())
        throw SVGException(SVGException::kDomError, "SVG transform list: item " + std::to_string(index) + " of " + std::to_string(get_count()) +
                                                        " asked for.");
    // Walks back until the index no longer falls inside the prefix, then subtracts the prefix's
    // count. With 2 items in the prefix and 3 in the last part, index 3 stays in the last part and
    // is its item 1, while index 1 steps back to the prefix. The reference returned points into
    // the shared items, so it must not outlive the last list holding them.
    const Part* at = part.get();
    while (at->prefix != nullptr && index < at->prefix->count)
        at = at->prefix.get();
    return (*at->items)[size_t(index - (at->prefix != nullptr ? at->prefix->count : 0))];
}

void SVGTransformList::AppendItem(const SVGTransform& item)
{
    // Adds a part of one item, so the existing product is extended by one multiplication. Copies
    // of this list made earlier keep their old part and do not see the item.
    part = MakePart(part, std::make_shared<const std::vector<SVGTransform>>(1, item));
}

void SVGTransformList::AppendItems(const SVGTransformList& list)
{
    if (list.part == nullptr)
        return;
    if (part == nullptr)
    {
        // An empty list takes over the other's whole chain, product included, so nothing is
        // computed or copied.
        part = list.part;
        return;
    }
    // A list of one part lends its items; a longer one is copied.
    part = MakePart(part, list.part->prefix == nullptr ? list.part->items : std::make_shared<const std::vector<SVGTransform>>(list.AllItems()));
}

void SVGTransformList::InsertItem(const SVGTransform& item, int32_t index)
{
    // An index equal to the count is allowed and inserts at the end, unlike in GetItem.
    if (index < 0 || index > get_count())
        throw SVGException(SVGException::kDomError, "SVG transform list: no place " + std::to_string(index) + " to insert at.");
    // Inserting flattens the chain into one part and computes the product anew, since a cached
    // product only holds for items in their old order. The old part stays in place until Set, so
    // item may refer to an element of this very list.
    std::vector<SVGTransform> items = AllItems();
    items.insert(items.begin() + index, item);
    Set(std::move(items));
}

void SVGTransformList::InsertItems(const SVGTransformList& list, int32_t index)
{
    if (index < 0 || index > get_count())
        throw SVGException(SVGException::kDomError, "SVG transform list: no place " + std::to_string(index) + " to insert at.");
    std::vector<SVGTransform> items = AllItems();
    // Copied out before this list is replaced, which lets a list be inserted into itself.
    const std::vector<SVGTransform> inserted = list.AllItems();
    items.insert(items.begin() + index, inserted.begin(), inserted.end());
    Set(std::move(items));
}

void SVGTransformList::Clear()
{
    part = nullptr;
}

SVGMatrix SVGTransformList::Consolidate() const
{
    // Without any matrix, as when the list is empty or all its items are of unknown type, a
    // default matrix is returned.
    return part != nullptr && part->anyMatrix ? part->consolidated : SVGMatrix();
}

float SVGTransformList::TotalRotation() const
{
    return part != nullptr ? part->rotation : 0.0f;
}

void SVGTransformable::SetInheritedList(const SVGTransformList& list)
{
    inherited = list;
    Rebuild();
}

void SVGTransformable::SetOwnList(const SVGTransformList& list)
{
    own = list;
    Rebuild();
}

void SVGTransformable::Rebuild()
{
    // Starting from an empty list makes the first append share the inherited chain outright; the
    // own items then become one part on top. Appending to the old combined list instead would
    // repeat the earlier items. The order makes the inherited transforms outermost.
    combined = SVGTransformList();
    combined.AppendItems(inherited);
    combined.AppendItems(own);
}

float SVGTransformable::TotalRotation() const
{
    return combined.TotalRotation();
}

SVGMatrix SVGTransformable::ViewportTransform(const AttributeList& attributes, Rect& viewport, bool isGroup)
{
    const std::u16string& viewBoxText = attributes.Get(u"viewBox");
    if (!viewBoxText.empty())
    {
        const std::vector<std::u16string> pieces = SVGAttributeText::SplitNumbers(viewBoxText);
        // A viewBox that is not four numbers leaves the viewport as it was.
        if (pieces.size() != 4)
            return SVGMatrix::Identity();
        const Rect viewBox{SVGLength(pieces[0]).get_value(), SVGLength(pieces[1]).get_value(), SVGLength(pieces[2]).get_value(),
                           SVGLength(pieces[3]).get_value()};
        SVGAlign align;
        SVGMeetOrSlice meetOrSlice;
        ReadAspectRatio(attributes, align, meetOrSlice);
        // Kept because viewport is overwritten below, and the scale and offset compare the fitted
        // rectangle with the one before it.
        const Rect old = viewport;
        const Rect fitted = SVGAspectRatio::FitViewBox(align, meetOrSlice, old, viewBox);
        viewport = fitted;
        // A viewport of no width or height gives scale 0 on that axis instead of a division by
        // zero.
        const float sx = old.width != 0.0f ? fitted.width / old.width : 0.0f;
        const float sy = old.height != 0.0f ? fitted.height / old.height : 0.0f;
        return SVGMatrix::Identity().ScaleNonUniform(sx, sy).Translate(fitted.x - old.x, fitted.y - old.y);
    }
    if (isGroup)
    {
        // A size the group does not give is the one around it, so a
        // viewport nested inside it still fills what it is placed in.
        const float x = LengthOr(attributes, u"x", 0.0f), y = LengthOr(attributes, u"y", 0.0f);
        // The defaults are read from the surrounding viewport before the new rectangle replaces
        // it.
        viewport = {x, y, LengthOr(attributes, u"width", viewport.width), LengthOr(attributes, u"height", viewport.height)};
        return SVGMatrix::Identity().Translate(x, y);
    }
    return SVGMatrix::Identity();
}

SVGMatrix SVGTransformable::NestedViewportTransform(const AttributeList& attributes, Rect& viewport)
{
    // For callers that do not need the rectangle the content is cut to.
    Rect placement;
    return NestedViewportTransform(attributes, viewport, placement);
}

SVGMatrix SVGTransformable::NestedViewportTransform(const AttributeList& attributes, Rect& viewport, Rect& placement)
{
    // Lengths in percent measure the viewport around the element.
    auto length = [&](const char16_t* name, float fallback, float across) {
        const std::u16string& text = attributes.Get(name);
        if (text.empty())
            return fallback;
        const SVGLength value(text);
        // across is the surrounding width for x and width, and the surrounding height for y and
        // height: a width of 50% inside a viewport 200 wide is 100. All four lengths must be read
        // before viewport is changed.
        return value.get_unitType() == SVG_LENGTHTYPE_PERCENTAGE ? across * value.valueInSpecifiedUnits / 100.0f : value.get_value();
    };
    const float x = length(u"x", 0.0f, viewport.width), y = length(u"y", 0.0f, viewport.height);
    const float width = length(u"width", viewport.width, viewport.width), height = length(u"height", viewport.height, viewport.height);
    const SVGMatrix placed = SVGMatrix::Identity().Translate(x, y);
    const Rect own{0.0f, 0.0f, width, height};
    // Set ahead of the first return, so it is filled in whichever way the viewBox turns out.
    placement = {x, y, width, height};
    const std::u16string& viewBoxText = attributes.Get(u"viewBox");
    if (viewBoxText.empty())
    {
        viewport = own;
        return placed;
    }
    const std::vector<std::u16string> pieces = SVGAttributeText::SplitNumbers(viewBoxText);
    Rect viewBox;
    if (pieces.size() == 4)
        viewBox = {SVGLength(pieces[0]).get_value(), SVGLength(pieces[1]).get_value(), SVGLength(pieces[2]).get_value(), SVGLength(pieces[3]).get_value()};
    // Written as !(width > 0) so that NaN is refused along with zero and negative sizes, as it
    // compares false with everything. The finite checks keep infinities out of the division in
    // FitViewBoxInto.
    if (pieces.size() != 4 || !(viewBox.width > 0.0f) || !(viewBox.height > 0.0f) || !std::isfinite(viewBox.width) || !std::isfinite(viewBox.height) ||
        !std::isfinite(viewBox.x) || !std::isfinite(viewBox.y))
    {
        // One of no width or height shows nothing, which the group says.
        if (pieces.size() == 4 && (viewBox.width == 0.0f || viewBox.height == 0.0f))
        {
            viewport = own;
            return placed;
        }
        SVGConversionLog::WarningOnce("viewBox", "SVG document: the viewBox '" + ToUtf8(viewBoxText) +
                                                     "' is not four numbers with a positive width and height; its content is drawn unscaled.");
        viewport = own;
        return placed;
    }
    // The content now measures its lengths in viewBox units, while the fit below still uses the
    // element's own width and height.
    viewport = viewBox;
    return placed.Multiply(FitViewBoxInto(attributes, viewBox, width, height, true));
}

SVGMatrix SVGTransformable::FitViewBoxInto(const AttributeList& attributes, const Rect& viewBox, float width, float height, bool cut)
{
    SVGAlign align;
    SVGMeetOrSlice meetOrSlice;
    ReadAspectRatio(attributes, align, meetOrSlice);
    // Divides by the viewBox size, so callers must make sure it is positive; the nested and root
    // functions both test that first. With align none these two factors stand, the content is
    // stretched to fill, and slice or meet has no effect.
    float sx = width / viewBox.width, sy = height / viewBox.height;
    float tx = 0.0f, ty = 0.0f;
    if (align != SVGAlign::none)
    {
        // Meet takes the smaller factor so that everything fits, slice the larger so that nothing
        // stays uncovered. A 100 x 50 viewBox in a 200 x 200 viewport has factors 2 and 4, so meet
        // gives 2 and slice gives 4.
        sx = sy = meetOrSlice == SVGMeetOrSlice::slice ? std::max(sx, sy) : std::min(sx, sy);
        // Min, mid and max along each axis, in the order of the enumeration.
        const int32_t code = int32_t(align) - 1;
        // The remainder picks the column and the quotient the row, each 0, 1 or 2, for none, half
        // or all of the spare room. In the 200 x 200 example code 4 gives 1 and 1: meet shifts by
        // (0, 50), and slice by (-100, 0), where the negative offset lets both sides overhang
        // equally.
        tx = float(code % 3) * 0.5f * (width - viewBox.width * sx);
        ty = float(code / 3) * 0.5f * (height - viewBox.height * sy);
        if (meetOrSlice == SVGMeetOrSlice::slice && !cut)
            SVGConversionLog::WarningOnce("slice", "SVG document: the root's viewBox fitted with 'slice' is drawn whole; what lies outside its viewport is not cut away.");
    }
    // Read from the right: the viewBox origin goes to zero, is scaled there, and lands on (tx,
    // ty). Scaling before removing the origin would shift the content.
    return SVGMatrix::Identity().Translate(tx, ty).ScaleNonUniform(sx, sy).Translate(-viewBox.x, -viewBox.y);
}

SVGMatrix SVGTransformable::RootViewportTransform(const AttributeList& attributes, Rect& viewport)
{
    const std::u16string& widthText = attributes.Get(u"width");
    const std::u16string& heightText = attributes.Get(u"height");
    const float x = LengthOr(attributes, u"x", 0.0f), y = LengthOr(attributes, u"y", 0.0f);
    // A root without a width or height counts as 1 in each here.
    const float width = LengthOr(attributes, u"width", 1.0f), height = LengthOr(attributes, u"height", 1.0f);
    const std::u16string& viewBoxText = attributes.Get(u"viewBox");
    if (viewBoxText.empty())
    {
        viewport = {x, y, width, height};
        return SVGMatrix::Identity().Translate(x, y);
    }
    const std::vector<std::u16string> pieces = SVGAttributeText::SplitNumbers(viewBoxText);
    if (pieces.empty())
    {
        viewport = {0.0f, 0.0f, 0.0f, 0.0f};
        return SVGMatrix::Identity();
    }
    const float vx = SVGLength(pieces[0]).get_value();
    // A short viewBox is accepted: a missing second number is 0, and the lambda below gives 0 for
    // a missing width or height.
    const float vy = pieces.size() > 1 ? SVGLength(pieces[1]).get_value() : 0.0f;
    // Used only when there are not exactly four numbers. The size is then the root's own length
    // times the viewBox entry, so with three numbers the height is 0.
    auto scaled = [&](const std::u16string& lengthText, float fallback, size_t index) {
        if (pieces.size() <= index || pieces[index].empty())
            return 0.0f;
        const SVGLength length = lengthText.empty() ? SVGLength(fallback) : SVGLength(lengthText);
        return length.MultiplyLengths(SVGLength(pieces[index])).get_value();
    };
    // The root's content is in viewBox units: that is the space a viewport
    // nested in it measures its percentages and default size against.
    if (pieces.size() == 4)
        viewport = {vx, vy, SVGLength(pieces[2]).get_value(), SVGLength(pieces[3]).get_value()};
    else
        viewport = {vx, vy, scaled(widthText, 1.0f, 2), scaled(heightText, 1.0f, 3)};
    // Given a size of its own, the root fits its viewBox into it as
    // preserveAspectRatio says, the viewport laid where the viewBox starts:
    // art whose size is its viewBox's is drawn in its own units.
    const SVGLength givenWidth(widthText), givenHeight(heightText);
    // A percentage has no surrounding viewport to measure here, so it does not count as a size of
    // the root's own, and neither does a value of zero or less.
    auto absolute = [](const SVGLength& length) { return length.get_unitType() != SVG_LENGTHTYPE_PERCENTAGE && length.get_value() > 0.0f; };
    // The root cuts to its viewport (the document reader's group does)
    // unless its overflow is visible.
    const std::u16string& overflow = attributes.Get(u"overflow");
    // Only decides whether FitViewBoxInto logs an uncut slice; the matrix is the same either way.
    const bool cut = overflow != u"visible" && overflow != u"auto";
    // The fit maps the viewBox to the origin and the outer translation brings it back to (vx, vy).
    // With a viewBox of 10 0 100 100 and a size of 200 x 200, x = 10 stays at 10 and x = 60 goes
    // to 10 + 2 * 50 = 110. At a size of 100 x 100 the translations cancel and the matrix is the
    // identity.
    if (pieces.size() == 4 && absolute(givenWidth) && absolute(givenHeight) && viewport.width > 0.0f && viewport.height > 0.0f &&
        std::isfinite(viewport.width) && std::isfinite(viewport.height) && std::isfinite(vx) && std::isfinite(vy))
        return SVGMatrix::Identity().Translate(vx, vy).Multiply(
            FitViewBoxInto(attributes, viewport, givenWidth.get_value(), givenHeight.get_value(), cut));
    return SVGMatrix::Identity().Translate(vx, vy);
}

void SVGUVTransform::SetAll(Vector2 newPosition, float newRotation, Vector2 newScale)
{
    position = newPosition;
    rotation = newRotation;
    scale = newScale;
}

void SVGUVTransform::CopyFrom(const SVGUVTransform* other)
{
    // A null source leaves the present values alone.
    if (other != nullptr)
        SetAll(other->position, other->rotation, other->scale);
}

void SVGUVTransform::set_position(Vector2 value)
{
    if (!(value == position))
        position = value;
}

void SVGUVTransform::set_rotation(float value)
{
    if (value != rotation)
        rotation = value;
}

void SVGUVTransform::set_scale(Vector2 value)
{
    if (!(value == scale))
        scale = value;
}

bool SVGUVTransform::Equals(const SVGUVTransform* other) const
{
    // Null equals nothing. Rotations are compared as plain numbers, so 0 and 360 differ though
    // they turn alike.
    return other != nullptr && position == other->position && rotation == other->rotation && scale == other->scale;
}

NorvaEngine::Matrix4x4 SVGUVTransform::ToMatrix() const
{
    // The z offset is 0, the z scale 1 and the turn is about z, so only the x, y plane is
    // affected.
    return NorvaEngine::Matrix4x4::TRS({position.x, position.y, 0.0f}, NorvaEngine::Quaternion::Euler(0.0f, 0.0f, rotation), {scale.x, scale.y, 1.0f});
}

SVGUVTransform SVGUVTransform::FromMatrix(const NorvaEngine::Matrix4x4& m)
{
    SVGUVTransform result;
    result.position = {m.get_Item(0, 3), m.get_Item(1, 3)};
    // Column 2 is the forward axis and column 1 the up axis; the z angle of the orientation they
    // span is the rotation.
    const NorvaEngine::Quaternion look =
        NorvaEngine::Quaternion::LookRotation({m.get_Item(0, 2), m.get_Item(1, 2), m.get_Item(2, 2)}, {m.get_Item(0, 1), m.get_Item(1, 1), m.get_Item(2, 1)});
    result.rotation = look.get_eulerDegrees().z;
    // The x, y lengths of the first two columns are the scales, whatever the rotation: a scale of
    // (3, 2) turned by 90 degrees has the first column (0, 3), of length 3. A length carries no
    // sign, so the scales come out zero or positive.
    result.scale = {std::sqrt(m.get_Item(0, 0) * m.get_Item(0, 0) + m.get_Item(1, 0) * m.get_Item(1, 0)),
                    std::sqrt(m.get_Item(0, 1) * m.get_Item(0, 1) + m.get_Item(1, 1) * m.get_Item(1, 1))};
    return result;
}
} // namespace VectorGraphics
