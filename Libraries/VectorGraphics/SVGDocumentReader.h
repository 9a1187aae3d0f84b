#pragma once
// SVGDocumentReader: one SVG document as a flat list of nodes in document
// order (start, end and leaf nodes) with the element tree laid over it.
// Elements are registered by id while they are read (process-wide, for the
// document being converted), the content of definition containers is kept
// out of the list except gradients and their stops, gradients take over the
// attributes and stops of the gradient they link to, and use elements are
// expanded into a copy of the subtree they name. The element objects are
// built by walking the list from the document root.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/VectorGraphics/SVGXmlParser.h"

namespace VectorGraphics
{
class SVGRenderable;
class SVGStyleContext;
class SVGTransformList;

enum SVGElementKind : int32_t
{
    SVG_ELEMENT_RECT = 0,
    SVG_ELEMENT_LINE = 1,
    SVG_ELEMENT_CIRCLE = 2,
    SVG_ELEMENT_ELLIPSE = 3,
    SVG_ELEMENT_POLYLINE = 4,
    SVG_ELEMENT_POLYGON = 5,
    SVG_ELEMENT_PATH = 6,
    SVG_ELEMENT_SVG = 7,
    SVG_ELEMENT_GROUP = 8,
    SVG_ELEMENT_LINEAR_GRADIENT = 9,
    SVG_ELEMENT_RADIAL_GRADIENT = 10,
    SVG_ELEMENT_ALTERNATE_RADIAL_GRADIENT = 11,
    SVG_ELEMENT_DEFS = 12,
    SVG_ELEMENT_ANCHOR = 13,
    SVG_ELEMENT_SWITCH = 14,
    SVG_ELEMENT_STOP = 15,
    SVG_ELEMENT_SYMBOL = 16,
    SVG_ELEMENT_CLIP_PATH = 17,
    SVG_ELEMENT_MASK = 18,
    SVG_ELEMENT_PATTERN = 19,
    SVG_ELEMENT_USE = 20,
    SVG_ELEMENT_STYLE = 21,
    // An element of another XML namespace, or one of SVG's that neither a
    // viewer nor this conversion draws where it stands (a title, a text; the
    // reader's table of elements says which): neither it nor what it holds
    // is drawn.
    SVG_ELEMENT_FOREIGN = 22,
};

enum class SVGNodeType
{
    kStart,
    kEnd,
    kLeaf,
};

// The base of the three node classes below. It records which of them a node
// is, so the walks over the flat list test that without a cast.
class SVGNode
{
public:
    virtual ~SVGNode() = default;

    const SVGNodeType type;
    int32_t kind;
    AttributeList attributes;
    int32_t depth;
    // The enclosing start node; null at the top level.
    SVGNode* parent = nullptr;
    // Start and leaf children in document order.
    std::vector<std::shared_ptr<SVGNode>> children;
    // A style element's text.
    std::optional<std::u16string> text;

protected:
    SVGNode(SVGNodeType type, int32_t kind, AttributeList attributes, int32_t depth) : type(type), kind(kind), attributes(std::move(attributes)), depth(depth) {}
    SVGNode(const SVGNode&) = default;
};

// An element written with separate start and end tags.
class SVGStartNode final : public SVGNode
{
public:
    SVGStartNode(int32_t kind, AttributeList attributes, int32_t depth) : SVGNode(SVGNodeType::kStart, kind, std::move(attributes), depth) {}
};

// The closing tag of a start node, at its depth, without attributes.
class SVGEndNode final : public SVGNode
{
public:
    SVGEndNode(int32_t kind, int32_t depth) : SVGNode(SVGNodeType::kEnd, kind, AttributeList(), depth) {}
};

// A self-closing element, or a style element with its text.
class SVGLeafNode final : public SVGNode
{
public:
    SVGLeafNode(int32_t kind, AttributeList attributes, int32_t depth) : SVGNode(SVGNodeType::kLeaf, kind, std::move(attributes), depth) {}
};

using SVGNodePtr = std::shared_ptr<SVGNode>;

class SVGDocumentReader : public SVGXmlContentHandler
{
public:
    // The attribute naming what a gradient or use element links to, and
    // the plain form newer documents write, read when the first is absent.
    static constexpr const char16_t* kLinkAttribute = u"xlink:href";
    static constexpr const char16_t* kPlainLinkAttribute = u"href";
    // Links and use expansions may grow the list to this many times its parsed size
    // (plus a fixed allowance), so nested uses cannot multiply a small
    // document without end: from the first that does not fit, the links and
    // uses are left out in document order and said in one line, and the
    // rest of the document is read. One mesh holds 65,535 vertices, so a
    // document past this budget could not become one anyway.
    static constexpr size_t kExpansionFactor = 4;
    static constexpr size_t kExpansionAllowance = 32768;
    // Use expansions open inside each other at most; with the check that no
    // open expansion names the same element, a chain of uses naming each
    // other ends.
    static constexpr size_t kMaxUseNesting = 32;

    SVGDocumentReader() = default;
    // Parses the document; false (with the error logged by the parser)
    // when the text is malformed, the list holding what was read so far.
    bool Read(std::u16string_view text);

    void OnStartParsing(SVGXmlParser& parser) override;
    void OnStartElement(const std::u16string& name, const AttributeList& attributes) override;
    void OnEndElement(const std::u16string& name) override;
    void OnEmptyElement(const std::u16string& name, const AttributeList& attributes) override;
    void OnStyleElement(const std::u16string& name, const AttributeList& attributes, const std::u16string& text) override;

    // The whole list; it gathers the nodes held back after the current one,
    // so a walk that expands as it goes should ask for it only when done.
    const std::vector<SVGNodePtr>& get_nodes() const;
    int32_t get_index() const { return index; }
    void set_index(int32_t value) { index = value; }
    // Null past the end.
    SVGNode* Current() const;
    bool IsAtEnd() const { return index < 0 || size_t(index) >= NodeCount(); }
    bool MoveNext();
    void AddNode(SVGNodePtr node);

    // The current gradient node takes the attributes (but its id) and the
    // stops of the gradient it links to, ahead of its own.
    void ResolveGradientLink();
    // The current use node becomes a start node followed by a copy of the
    // subtree it links to and an end node; false (the node left as it is)
    // for a use without a usable link, one whose subtree holds the use
    // itself, or one past the expansion budget (left out: see SayLeftOut).
    bool ExpandUse();
    // Says in one line how many links and uses the expansion budget left
    // out, naming the first; nothing when it left none out.
    void SayLeftOut() const;

    // Elements of the nodes after the current one, up to the next end node
    // (where the reader is left): shapes, paths, groups and expanded uses
    // join elements; gradients join the style context's tables, style
    // sheets its rules; definition containers add their content here.
    static void ReadChildren(SVGDocumentReader& reader, std::vector<std::unique_ptr<SVGRenderable>>& elements, SVGStyleContext& style,
                             const SVGTransformList& inherited);

    // The id a link attribute names, without its '#'; empty without one.
    static std::u16string LinkOf(const AttributeList& attributes);
    static int32_t GetElementKind(std::u16string_view name);
    static bool IsLeafKind(const SVGNode& node);
    static SVGNodePtr FindById(const std::u16string& id);
    // The node, its subtree and an end node per start node, in document order.
    static std::vector<SVGNodePtr> Flatten(const SVGNodePtr& node);
    static void CopyAttributes(const SVGNode& from, SVGNode& to);
    static void ResetIds();
    static void ClearIds();
    static bool HasIdRegistry() { return s_Ids.has_value(); }

private:
    void Register(const SVGNodePtr& node);
    void Attach(const SVGNodePtr& node);
    // The node a link attribute names, unless it is missing or the node itself.
    SVGNodePtr Linked(const SVGNode& node) const;
    // Whether ancestor is the node or encloses it.
    static bool Encloses(const SVGNode* ancestor, const SVGNode& node);
    // What Flatten would give for the node, counted up to the remaining
    // budget only: a refusal costs no more than the budget, however large
    // the subtree.
    static size_t FlattenedSize(const SVGNode& node, size_t cap);
    size_t Limit() const { return parsedCount * kExpansionFactor + kExpansionAllowance; }
    // Whether the link or use node may add the target's subtree (and extra
    // nodes); when it may not, it and every link and use after it are left
    // out.
    bool WithinBudget(const SVGNode& node, const SVGNode& target, size_t extra);
    void LeaveOut(const SVGNode& node);
    size_t NodeCount() const { return nodes.size() + rest.size(); }
    // The node at a position of the whole list (below NodeCount()).
    SVGNodePtr& At(size_t position) const;
    // Moves nodes between the two halves until the first holds count of them.
    void SplitAt(size_t count) const;
    // Puts the nodes right after the current one.
    void InsertAfterCurrent(const std::vector<SVGNodePtr>& list);
    // Nodes were inserted at position at: open expansions after it move on.
    void Inserted(size_t at, size_t count);

    struct OpenExpansion
    {
        size_t endIndex;
        const SVGNode* target;
    };
    std::vector<OpenExpansion> expansions;

    // The element kind of a name as its namespace prefix declares it: an
    // unprefixed name in a document that declares no default namespace is
    // read as SVG, as viewers read such documents.
    int32_t KindInScope(const std::u16string& name, const AttributeList& attributes) const;

    SVGXmlParser parser;
    // How far a gradient's links are followed to find one that leads back.
    static constexpr int32_t kMaxGradientLinkHops = 16;
    // The namespace declarations of each open element, outermost first.
    std::vector<std::map<std::u16string, std::u16string>> namespaceScopes;
    int32_t depth = 0;
    SVGNode* open = nullptr;
    // The list is kept in two halves split at or after the current node:
    // the front in order, the back last node first. Expansions insert right
    // after the current node, so each costs its own size however long the
    // document, where inserting into one vector moved the whole tail each time.
    mutable std::vector<SVGNodePtr> nodes;
    mutable std::vector<SVGNodePtr> rest;
    // Every node made, listed or not, so parents outlive the children that
    // point up to them.
    std::vector<SVGNodePtr> made;
    int32_t index = 0;
    size_t parsedCount = 0;
    // The links and uses left out past the budget, and the first of them.
    size_t leftOut = 0;
    std::string firstLeftOut;

    static std::optional<std::map<std::u16string, SVGNodePtr>> s_Ids;
    static std::vector<int32_t> s_Definitions;
};
} // namespace VectorGraphics
