#pragma once
// Transforms of the SVG document model: one transform function
// (SVGTransform), a transform attribute's list with its cached product
// (SVGTransformList), the inherited, own and combined lists every element
// keeps (SVGTransformable), the viewport transforms of nested viewports and
// of the document root, and the texture-coordinate transform of the UV
// modifier (SVGUVTransform).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"

namespace VectorGraphics
{
enum SVGTransformType : uint16_t
{
    SVG_TRANSFORM_UNKNOWN = 0,
    SVG_TRANSFORM_MATRIX = 1,
    SVG_TRANSFORM_TRANSLATE = 2,
    SVG_TRANSFORM_SCALE = 3,
    SVG_TRANSFORM_ROTATE = 4,
    SVG_TRANSFORM_SKEWX = 5,
    SVG_TRANSFORM_SKEWY = 6,
};

class SVGTransform
{
public:
    SVGTransform() : type(SVG_TRANSFORM_MATRIX), matrix(SVGMatrix()) {}
    explicit SVGTransform(const SVGMatrix& m) : type(SVG_TRANSFORM_MATRIX), matrix(m) {}
    // One function of a transform attribute. A name that is none of the six
    // (compared exactly) gives an item of unknown type without a matrix; a
    // number count the function does not take throws SVGException; a
    // number that does not read is logged and counts as 0.
    SVGTransform(std::u16string_view name, std::u16string_view arguments);

    uint16_t get_type() const { return type; }
    // Empty only for an item of unknown type.
    const std::optional<SVGMatrix>& get_matrix() const { return matrix; }
    float get_angle() const;

    void SetMatrix(const SVGMatrix& m);
    void SetTranslate(float tx, float ty);
    void SetScale(float sx, float sy);
    void SetRotate(float degrees);
    void SetRotate(float degrees, float cx, float cy);
    void SetSkewX(float degrees);
    void SetSkewY(float degrees);

private:
    uint16_t type = SVG_TRANSFORM_UNKNOWN;
    std::optional<SVGMatrix> matrix;
    double angle = 0.0;
};

// A list shares its items: a copy costs nothing, and a list that starts
// with another's (an element's inherited transforms, then its own) keeps
// that one's items and their product instead of copying them, so a deep
// document stores each element's own transforms once.
class SVGTransformList
{
public:
    SVGTransformList() = default;
    // The functions of a transform attribute, in order.
    explicit SVGTransformList(std::u16string_view text);

    int32_t get_count() const;
    // Throws SVGException with code 0 for an index out of range.
    const SVGTransform& GetItem(int32_t index) const;
    void AppendItem(const SVGTransform& item);
    void AppendItems(const SVGTransformList& list);
    void InsertItem(const SVGTransform& item, int32_t index);
    void InsertItems(const SVGTransformList& list, int32_t index);
    void Clear();
    // The first item outermost, the last applied to points first; cached
    // until the list changes. Items of unknown type have no matrix and
    // count as the identity.
    SVGMatrix Consolidate() const;
    SVGTransform ConsolidateAsItem() const { return SVGTransform(Consolidate()); }
    // Degrees of the rotate items together, in order.
    float TotalRotation() const;

private:
    // Items after those of a shared prefix list, with what the whole list
    // comes to; never changed once made.
    struct Part
    {
        std::shared_ptr<const Part> prefix;
        std::shared_ptr<const std::vector<SVGTransform>> items;
        int32_t count = 0;
        bool anyMatrix = false;
        SVGMatrix consolidated;
        float rotation = 0.0f;
    };
    static std::shared_ptr<const Part> MakePart(std::shared_ptr<const Part> prefix, std::shared_ptr<const std::vector<SVGTransform>> items);
    std::vector<SVGTransform> AllItems() const;
    void Set(std::vector<SVGTransform> items);

    std::shared_ptr<const Part> part;
};

class SVGTransformable
{
public:
    SVGTransformable() = default;
    explicit SVGTransformable(const SVGTransformList& inherited) { SetInheritedList(inherited); }

    const SVGTransformList& get_inheritedList() const { return inherited; }
    const SVGTransformList& get_ownList() const { return own; }
    const SVGTransformList& get_combinedList() const { return combined; }
    // Each rebuilds the combined list: the inherited items, then the own.
    void SetInheritedList(const SVGTransformList& list);
    void SetOwnList(const SVGTransformList& list);
    // Appends to the own list only: the combined list takes the item when
    // it is next rebuilt.
    void AppendToOwnList(const SVGTransform& item) { own.AppendItem(item); }
    SVGMatrix CombinedMatrix() const { return combined.Consolidate(); }
    // Degrees of the rotate items of the combined list together.
    float TotalRotation() const;

    // The transform that maps an element's viewBox into its viewport. With
    // isGroup a group without a viewBox takes x, y, width and height as its
    // viewport; viewport is changed to what the element's content sees.
    static SVGMatrix ViewportTransform(const AttributeList& attributes, NorvaEngine::Rect& viewport, bool isGroup);
    // A nested svg's, a symbol's or a use element's: the viewport placed at
    // x, y of its parent's user space with its width and height (by default
    // the size of the viewport around it), and a viewBox fitted into it as
    // preserveAspectRatio says. viewport is changed to the content's user
    // space: the viewBox, or the viewport's own size at the origin.
    static SVGMatrix NestedViewportTransform(const AttributeList& attributes, NorvaEngine::Rect& viewport);
    // The same, also giving the viewport's own rectangle (x, y, width,
    // height) in the coordinates around it, which its content is cut to.
    static SVGMatrix NestedViewportTransform(const AttributeList& attributes, NorvaEngine::Rect& viewport, NorvaEngine::Rect& placement);
    // The document root's: a translation by x, y or the viewBox origin.
    static SVGMatrix RootViewportTransform(const AttributeList& attributes, NorvaEngine::Rect& viewport);
    // The viewBox scaled and aligned into a width x height viewport at the
    // origin, as the element's preserveAspectRatio says.
    // A slice that is not cut to its viewport is said once.
    static SVGMatrix FitViewBoxInto(const AttributeList& attributes, const NorvaEngine::Rect& viewBox, float width, float height, bool cut);

private:
    void Rebuild();

    SVGTransformList inherited;
    SVGTransformList own;
    SVGTransformList combined;
};

class SVGUVTransform
{
public:
    NorvaEngine::Vector2 position{0.0f, 0.0f};
    float rotation = 0.0f;
    NorvaEngine::Vector2 scale{1.0f, 1.0f};

    SVGUVTransform() = default;
    SVGUVTransform(NorvaEngine::Vector2 position, float rotation, NorvaEngine::Vector2 scale) : position(position), rotation(rotation), scale(scale) {}

    void Reset() { *this = SVGUVTransform(); }
    void SetAll(NorvaEngine::Vector2 newPosition, float newRotation, NorvaEngine::Vector2 newScale);
    void CopyFrom(const SVGUVTransform* other);
    void set_position(NorvaEngine::Vector2 value);
    void set_rotation(float value);
    void set_scale(NorvaEngine::Vector2 value);
    bool Equals(const SVGUVTransform* other) const;
    NorvaEngine::Matrix4x4 ToMatrix() const;
    static SVGUVTransform FromMatrix(const NorvaEngine::Matrix4x4& m);
};
} // namespace VectorGraphics
