/*
 * Turns the parser's callbacks into two views of one document: an element tree linked by parent
 * and children, and a flat node list that a walk follows by index. Parsing must finish first, as
 * it fixes parsedCount and so the budget for later growth. During the walk, gradient links and
 * uses are resolved at the current node, and what they bring is inserted right after it, so the
 * walk reads it next. Both look up their targets in the static id registry, which outlasts one
 * parse until ResetIds or ClearIds is called.
 */
#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <algorithm>

#include "Libraries/VectorGraphics/SVGLength.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
// An entry keeps its node alive but not the node's parent, a raw pointer to a node that the
// reader's made list owns. Walks up the tree from a registered node therefore need the reader that
// made it to be alive.
std::optional<std::map<std::u16string, SVGNodePtr>> SVGDocumentReader::s_Ids;
// The kinds of the definition containers open at this point of the parse, outermost first. While
// it holds an entry, ordinary nodes are registered and attached to the tree but not listed.
std::vector<int32_t> SVGDocumentReader::s_Definitions;

namespace
{
// What becomes of an element and what it holds, by the element's name:
// - drawn: read where it stands (shapes and groups drawn, gradients, stops
//   and style sheets read);
// - defined: kept out of the drawing, its ids still registered for the
//   links that name them; drawn only where something uses it, or never, as
//   viewers never draw metadata, titles, scripts or fonts; nothing is said;
// - left out: kept out likewise and said once per document, being what a
//   viewer draws and this conversion does not.
enum class Content
{
    kDrawn,
    kDefined,
    kLeftOut,
};

struct ElementEntry
{
    std::u16string_view name;
    int32_t kind;
    Content content;
};

// Every element name the reader knows. The first entries are the element
// kinds, in kind order; elements of other namespaces are foreign, as are
// the names below them here.
constexpr ElementEntry kElements[] = {
    {u"rect", SVG_ELEMENT_RECT, Content::kDrawn},
    {u"line", SVG_ELEMENT_LINE, Content::kDrawn},
    {u"circle", SVG_ELEMENT_CIRCLE, Content::kDrawn},
    {u"ellipse", SVG_ELEMENT_ELLIPSE, Content::kDrawn},
    {u"polyline", SVG_ELEMENT_POLYLINE, Content::kDrawn},
    {u"polygon", SVG_ELEMENT_POLYGON, Content::kDrawn},
    {u"path", SVG_ELEMENT_PATH, Content::kDrawn},
    {u"svg", SVG_ELEMENT_SVG, Content::kDrawn},
    {u"g", SVG_ELEMENT_GROUP, Content::kDrawn},
    {u"linearGradient", SVG_ELEMENT_LINEAR_GRADIENT, Content::kDrawn},
    {u"radialGradient", SVG_ELEMENT_RADIAL_GRADIENT, Content::kDrawn},
    {u"altRadialGradient", SVG_ELEMENT_ALTERNATE_RADIAL_GRADIENT, Content::kDrawn},
    {u"defs", SVG_ELEMENT_DEFS, Content::kDefined},
    {u"a", SVG_ELEMENT_ANCHOR, Content::kDrawn},
    {u"switch", SVG_ELEMENT_SWITCH, Content::kDrawn},
    {u"stop", SVG_ELEMENT_STOP, Content::kDrawn},
    {u"symbol", SVG_ELEMENT_SYMBOL, Content::kDefined},
    {u"clipPath", SVG_ELEMENT_CLIP_PATH, Content::kDefined},
    {u"mask", SVG_ELEMENT_MASK, Content::kLeftOut},
    {u"pattern", SVG_ELEMENT_PATTERN, Content::kLeftOut},
    {u"use", SVG_ELEMENT_USE, Content::kDrawn},
    {u"style", SVG_ELEMENT_STYLE, Content::kDrawn},
    {u"text", SVG_ELEMENT_FOREIGN, Content::kLeftOut},
    {u"filter", SVG_ELEMENT_FOREIGN, Content::kLeftOut},
    {u"marker", SVG_ELEMENT_FOREIGN, Content::kLeftOut},
    {u"image", SVG_ELEMENT_FOREIGN, Content::kLeftOut},
    {u"foreignObject", SVG_ELEMENT_FOREIGN, Content::kLeftOut},
    {u"metadata", SVG_ELEMENT_FOREIGN, Content::kDefined},
    {u"title", SVG_ELEMENT_FOREIGN, Content::kDefined},
    {u"desc", SVG_ELEMENT_FOREIGN, Content::kDefined},
    {u"script", SVG_ELEMENT_FOREIGN, Content::kDefined},
    {u"font", SVG_ELEMENT_FOREIGN, Content::kDefined},
    {u"cursor", SVG_ELEMENT_FOREIGN, Content::kDefined},
    {u"view", SVG_ELEMENT_FOREIGN, Content::kDefined},
};

// IsDefinitionContainer and KindName use a kind as an index into the table, so entries 0 to 21
// must carry the kinds 0 to 21. A new kind needs its row at that same position, or the build stops
// at the assertion.
constexpr bool KindsInOrder()
{
    for (int32_t kind = 0; kind < SVG_ELEMENT_FOREIGN; ++kind)
        if (kElements[kind].kind != kind)
            return false;
    return true;
}
static_assert(KindsInOrder(), "the element table starts with the kinds in kind order");

// The entry of a name, whatever its letter case; null for a name not in the table.
const ElementEntry* EntryOf(std::u16string_view name)
{
    // The sizes are compared first because std::equal is given no end for the second range and
    // would read past a shorter name. Only A to Z are folded, so "CLIPPATH" finds clipPath.
    for (const ElementEntry& entry : kElements)
        if (entry.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), entry.name.begin(), [](char16_t a, char16_t b) {
                const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
                return lower(a) == lower(b);
            }))
            return &entry;
    return nullptr;
}

// Whether what an element of the kind holds is kept out of the drawing.
bool IsDefinitionContainer(int32_t kind)
{
    // The foreign kind is tested before the table is indexed: several rows share it, and none of
    // them is found by its number.
    return kind == SVG_ELEMENT_FOREIGN || (kind >= 0 && kind < SVG_ELEMENT_FOREIGN && kElements[kind].content != Content::kDrawn);
}

constexpr std::u16string_view kSvgNamespace = u"http://www.w3.org/2000/svg";

// The namespace declarations among an element's attributes: the default
// one under the empty prefix.
std::map<std::u16string, std::u16string> DeclarationsOf(const AttributeList& attributes)
{
    // For example, xmlns:a="..." is stored under "a", and a plain xmlns under the empty prefix,
    // which is also what an unprefixed element name looks up.
    std::map<std::u16string, std::u16string> declared;
    if (const auto& map = attributes.get_attrs())
        for (const auto& [name, value] : *map)
        {
            if (name == u"xmlns")
                declared[u""] = value;
            else if (name.size() > 6 && name.compare(0, 6, u"xmlns:") == 0)
                declared[name.substr(6)] = value;
        }
    return declared;
}

bool IsGradientKind(int32_t kind)
{
    return kind == SVG_ELEMENT_LINEAR_GRADIENT || kind == SVG_ELEMENT_RADIAL_GRADIENT || kind == SVG_ELEMENT_ALTERNATE_RADIAL_GRADIENT;
}

std::u16string_view KindName(int32_t kind)
{
    return kind >= 0 && kind < SVG_ELEMENT_FOREIGN ? kElements[kind].name : std::u16string_view(u"element");
}

// The copy gets a map of its own, so replacing a value in it, such as a width, leaves the source's
// map as it was.
AttributeList CopyOf(const AttributeList& attributes)
{
    AttributeList copy;
    if (const auto& map = attributes.get_attrs())
        copy.set_attrs(std::make_shared<AttributeList::Map>(*map));
    return copy;
}
} // namespace

// The parser calls the On... methods below while it runs. Only its own parse exception becomes a
// false result; other exceptions go on to the caller.
bool SVGDocumentReader::Read(std::u16string_view text)
{
    try
    {
        parser.Parse(text, *this);
    }
    catch (const SVGXmlParseException& failure)
    {
        SVGConversionLog::Error(std::string("SVG document could not be read: ") + failure.what());
        return false;
    }
    return true;
}

void SVGDocumentReader::OnStartParsing(SVGXmlParser&)
{
    // The callbacks append to nodes and take nodes.size() as the parsed count, so the held back
    // half has to be empty before the first of them runs.
    SplitAt(NodeCount());
    index = 0;
    depth = 0;
    open = nullptr;
    namespaceScopes.clear();
    // The stack is static, and a parse that broke off inside a definition container leaves entries
    // on it. Without this the next document would start as if inside that container and lose its
    // shapes from the list.
    s_Definitions.clear();
}

// An unknown name counts as a group, so what it holds is still read. For example, "RECT" gives the
// rect kind, "text" the foreign kind and "foo" the group kind.
int32_t SVGDocumentReader::GetElementKind(std::u16string_view name)
{
    const ElementEntry* entry = EntryOf(name);
    return entry != nullptr ? entry->kind : SVG_ELEMENT_GROUP;
}

int32_t SVGDocumentReader::KindInScope(const std::u16string& name, const AttributeList& attributes) const
{
    const size_t colon = name.find(u':');
    const std::u16string prefix = colon == std::u16string::npos ? std::u16string() : name.substr(0, colon);
    const std::u16string_view local = colon == std::u16string::npos ? std::u16string_view(name) : std::u16string_view(name).substr(colon + 1);
    const std::map<std::u16string, std::u16string> own = DeclarationsOf(attributes);
    const std::u16string* uri = nullptr;
    // The element's own declarations come first, as they are not yet in namespaceScopes when this
    // runs; then the open elements are searched from the innermost outwards. For "a:rect" the
    // prefix is "a" and the local name "rect". A prefix declared nowhere makes the element
    // foreign, while a missing prefix with no default namespace does not.
    if (const auto found = own.find(prefix); found != own.end())
        uri = &found->second;
    for (auto scope = namespaceScopes.rbegin(); uri == nullptr && scope != namespaceScopes.rend(); ++scope)
        if (const auto found = scope->find(prefix); found != scope->end())
            uri = &found->second;
    // Elements of other namespaces (an editor's own settings, metadata)
    // are no part of the drawing; passing over them is what viewers do.
    if (uri == nullptr ? !prefix.empty() : *uri != kSvgNamespace)
        return SVG_ELEMENT_FOREIGN;
    const ElementEntry* entry = EntryOf(local);
    if (entry == nullptr)
        return SVG_ELEMENT_GROUP;
    if (entry->content == Content::kLeftOut)
        SVGConversionLog::WarningOnce(ToUtf8(entry->name), "SVG document: " + ToUtf8(entry->name) + " elements are not drawn by this conversion.");
    return entry->kind;
}

// Goes by the element's kind, not by how it was written: a rect with separate start and end tags
// counts too. The range test relies on rect to path being numbered without a gap.
bool SVGDocumentReader::IsLeafKind(const SVGNode& node)
{
    return (node.kind >= SVG_ELEMENT_RECT && node.kind <= SVG_ELEMENT_PATH) || node.kind == SVG_ELEMENT_STOP;
}

// Sets the parent from open, so OnStartElement must call this before it makes the new node the
// open one; otherwise the node would become its own parent and child. The made list comes first
// because the parent link does not own anything.
void SVGDocumentReader::Attach(const SVGNodePtr& node)
{
    made.push_back(node);
    node->parent = open;
    if (open != nullptr)
        open->children.push_back(node);
}

void SVGDocumentReader::Register(const SVGNodePtr& node)
{
    const std::u16string& id = node->attributes.Get(u"id");
    if (!id.empty())
    {
        if (!s_Ids)
            s_Ids.emplace();
        // The last element with an id wins: emplace leaves an existing entry alone, so the new
        // node is put in by hand after the warning.
        auto [entry, added] = s_Ids->emplace(id, node);
        if (!added)
        {
            SVGConversionLog::Warning("SVG document: the " + ToUtf8(KindName(node->kind)) + " with id '" + ToUtf8(id) + "' replaces an earlier element of that id.");
            entry->second = node;
        }
    }
    // Gradients and stops are tested first so that they are listed even inside defs, where shapes
    // are not. In a defs holding a g with a rect, neither defs, g nor rect is listed, yet the g
    // can still be found by its id.
    if (IsGradientKind(node->kind) || node->kind == SVG_ELEMENT_STOP)
        nodes.push_back(node);
    else if (IsDefinitionContainer(node->kind))
    {
        // Only a start node opens a container. A self-closing one gets no end callback, so its
        // entry would never be popped and the nodes after it would stay out of the list.
        if (node->type == SVGNodeType::kStart)
            s_Definitions.push_back(node->kind);
    }
    else if (s_Definitions.empty())
        nodes.push_back(node);
    parsedCount = nodes.size();
}

void SVGDocumentReader::OnEmptyElement(const std::u16string& name, const AttributeList& attributes)
{
    auto node = std::make_shared<SVGLeafNode>(KindInScope(name, attributes), CopyOf(attributes), depth);
    Attach(node);
    Register(node);
}

// The start node takes the depth before it is raised and the end node takes depth - 1, so both
// carry the same number: a start at depth 2 raises it to 3, and its end is made with 2.
void SVGDocumentReader::OnStartElement(const std::u16string& name, const AttributeList& attributes)
{
    auto node = std::make_shared<SVGStartNode>(KindInScope(name, attributes), CopyOf(attributes), depth);
    namespaceScopes.push_back(DeclarationsOf(attributes));
    ++depth;
    Attach(node);
    open = node.get();
    Register(node);
}

void SVGDocumentReader::OnEndElement(const std::u16string& name)
{
    // The end takes its start's kind, which its namespace decided.
    auto node = std::make_shared<SVGEndNode>(open != nullptr ? open->kind : GetElementKind(name), depth - 1);
    if (!namespaceScopes.empty())
        namespaceScopes.pop_back();
    --depth;
    made.push_back(node);
    // The open element steps out before the end node's parent is set, so a start and its end share
    // the same parent. The end is not added to the parent's children; Flatten makes new end nodes
    // where it needs them.
    if (open != nullptr)
        open = open->parent;
    node->parent = open;
    // These branches mirror Register: a gradient's end is listed wherever its start was, and a
    // container's end pops the entry its start pushed.
    if (IsGradientKind(node->kind))
        nodes.push_back(node);
    else if (IsDefinitionContainer(node->kind))
    {
        if (!s_Definitions.empty())
            s_Definitions.pop_back();
    }
    else if (s_Definitions.empty())
        nodes.push_back(node);
    parsedCount = nodes.size();
}

void SVGDocumentReader::OnStyleElement(const std::u16string& name, const AttributeList& attributes, const std::u16string& text)
{
    auto node = std::make_shared<SVGLeafNode>(KindInScope(name, attributes), CopyOf(attributes), depth);
    node->text = text;
    Attach(node);
    // A style sheet is listed even inside a definition container. It does not pass through
    // Register, so its id is not entered.
    nodes.push_back(node);
    parsedCount = nodes.size();
}

// Ask again after ResolveGradientLink or ExpandUse, as both can put a different node at this
// position.
SVGNode* SVGDocumentReader::Current() const
{
    return IsAtEnd() ? nullptr : At(size_t(index)).get();
}

// The reference is to the front half itself, so a later insertion shortens the vector the caller
// is looking at.
const std::vector<SVGNodePtr>& SVGDocumentReader::get_nodes() const
{
    SplitAt(NodeCount());
    return nodes;
}

void SVGDocumentReader::AddNode(SVGNodePtr node)
{
    SplitAt(NodeCount());
    nodes.push_back(std::move(node));
}

// The front is in order and the back is reversed, so both grow and shrink at their ends. With A,
// B, C in front, SplitAt(1) leaves A there and C, B in the back; SplitAt(3) takes B and then C
// again. A count above NodeCount() just gathers everything.
void SVGDocumentReader::SplitAt(size_t count) const
{
    while (nodes.size() > count)
    {
        rest.push_back(std::move(nodes.back()));
        nodes.pop_back();
    }
    while (nodes.size() < count && !rest.empty())
    {
        nodes.push_back(std::move(rest.back()));
        rest.pop_back();
    }
}

// The reference lasts only until nodes are next moved or added, so use it at once. The position
// must be below NodeCount().
SVGNodePtr& SVGDocumentReader::At(size_t position) const
{
    // A walk moves forward one node at a time, so the front grows by one.
    if (position >= nodes.size())
        SplitAt(position + 1);
    return nodes[position];
}

void SVGDocumentReader::InsertAfterCurrent(const std::vector<SVGNodePtr>& list)
{
    SplitAt(size_t(index) + 1);
    // The back half is read from its end, so the list goes in reversed. With C, B held back,
    // inserting X, Y gives C, B, Y, X, which the walk meets as X, Y, B, C.
    rest.insert(rest.end(), list.rbegin(), list.rend());
}

bool SVGDocumentReader::MoveNext()
{
    ++index;
    return !IsAtEnd();
}

SVGNodePtr SVGDocumentReader::FindById(const std::u16string& id)
{
    if (!s_Ids)
        return nullptr;
    const auto found = s_Ids->find(id);
    return found != s_Ids->end() ? found->second : nullptr;
}

// The start and leaf nodes in the result are the tree's own, shared and not copied; only the end
// nodes are new. A start S holding a leaf a and an empty start b gives S, a, b, end of b, end of
// S.
std::vector<SVGNodePtr> SVGDocumentReader::Flatten(const SVGNodePtr& node)
{
    std::vector<SVGNodePtr> list;
    if (node == nullptr)
        return list;
    // An explicit stack: the tree is as deep as the reader allows, and no
    // deeper, but the walk needs no stack frames for it either way.
    struct Step
    {
        SVGNodePtr node;
        size_t child;
    };
    std::vector<Step> stack{{node, 0}};
    list.push_back(node);
    while (!stack.empty())
    {
        Step& step = stack.back();
        if (step.child < step.node->children.size())
        {
            SVGNodePtr child = step.node->children[step.child++];
            list.push_back(child);
            // Adding to the stack can move its elements, so step must not be used after this; its
            // child counter was already advanced above.
            stack.push_back({child, 0});
            continue;
        }
        if (step.node->type == SVGNodeType::kStart)
            list.push_back(std::make_shared<SVGEndNode>(step.node->kind, step.node->depth));
        stack.pop_back();
    }
    return list;
}

// The id and both link attributes are skipped, so the receiving node is not given another
// element's id or sent on to that element's own target.
void SVGDocumentReader::CopyAttributes(const SVGNode& from, SVGNode& to)
{
    const auto& map = from.attributes.get_attrs();
    if (!map)
        return;
    for (const auto& [name, value] : *map)
        if (name != u"id" && name != kLinkAttribute && name != kPlainLinkAttribute)
            to.attributes.Set(name, value);
}

bool SVGDocumentReader::Encloses(const SVGNode* ancestor, const SVGNode& node)
{
    for (const SVGNode* walk = &node; walk != nullptr; walk = walk->parent)
        if (walk == ancestor)
            return true;
    return false;
}

// Counts 2 for a start node, itself and its end, and 1 for a leaf. Past the cap it stops early, so
// a result above the cap means only "too many", not the true size.
size_t SVGDocumentReader::FlattenedSize(const SVGNode& node, size_t cap)
{
    size_t count = 0;
    std::vector<const SVGNode*> stack{&node};
    while (!stack.empty() && count <= cap)
    {
        const SVGNode* next = stack.back();
        stack.pop_back();
        count += next->type == SVGNodeType::kStart ? 2 : 1;
        for (const SVGNodePtr& child : next->children)
            stack.push_back(child.get());
    }
    return count;
}

// Only a leading '#' is removed: "#a" gives "a", while "other.svg#a" stays whole and is looked up
// as such.
std::u16string SVGDocumentReader::LinkOf(const AttributeList& attributes)
{
    std::u16string link = attributes.Get(kLinkAttribute);
    if (link.empty())
        link = attributes.Get(kPlainLinkAttribute);
    if (!link.empty() && link[0] == u'#')
        link.erase(0, 1);
    return link;
}

SVGNodePtr SVGDocumentReader::Linked(const SVGNode& node) const
{
    const std::u16string link = LinkOf(node.attributes);
    if (link.empty())
        return nullptr;
    SVGNodePtr target = FindById(link);
    return target.get() == &node ? nullptr : target;
}

void SVGDocumentReader::LeaveOut(const SVGNode& node)
{
    if (leftOut++ == 0)
        firstLeftOut = (node.kind == SVG_ELEMENT_USE ? "the use of '#" : "the link to '#") + ToUtf8(LinkOf(node.attributes)) + "'";
}

void SVGDocumentReader::SayLeftOut() const
{
    if (leftOut == 0)
        return;
    SVGConversionLog::Warning("SVG document: links and use elements would grow the document past " + std::to_string(Limit()) + " nodes; " +
                              std::to_string(leftOut) + (leftOut == 1 ? " of them is" : " of them are") + " left out, from " + firstLeftOut +
                              " on.");
}

bool SVGDocumentReader::WithinBudget(const SVGNode& node, const SVGNode& target, size_t extra)
{
    // Once one does not fit, none after it is tried: what is left out is
    // the end of the document, and each costs no walk of its own.
    if (leftOut == 0)
    {
        const size_t limit = Limit();
        // These are unsigned numbers, so a list already at the limit must give 0 here instead of
        // wrapping, and left is tested against extra before the subtraction below. With 8 nodes
        // left, a use (extra 1) of a group with 3 leaf shapes needs 5 + 1 = 6 and fits; with 6
        // shapes it needs 8 + 1 = 9 and does not.
        const size_t left = NodeCount() < limit ? limit - NodeCount() : 0;
        if (left >= extra && FlattenedSize(target, left - extra) + extra <= left)
            return true;
    }
    LeaveOut(node);
    return false;
}

// The list positions of open expansions shift when something is inserted inside them. An end at 14
// becomes 16 when two nodes go in at 13; ends before the insertion point stay.
void SVGDocumentReader::Inserted(size_t at, size_t count)
{
    for (OpenExpansion& expansion : expansions)
        if (expansion.endIndex >= at)
            expansion.endIndex += count;
}

void SVGDocumentReader::ResolveGradientLink()
{
    if (IsAtEnd())
        return;
    SVGNodePtr current = At(size_t(index));
    SVGNodePtr target = Linked(*current);
    if (target == nullptr)
        return;
    // Links that lead back to this gradient are followed only as far as
    // what was read before; the loop is said once.
    {
        // This walk only warns: after a loop is found, the link is still merged once below. The
        // raw step pointer outlives next because the id registry also holds the node.
        const SVGNode* step = target.get();
        for (int32_t hop = 0; step != nullptr && hop < kMaxGradientLinkHops; ++hop)
        {
            if (step == current.get())
            {
                SVGConversionLog::WarningOnce("gradient loop", "SVG document: the gradient '" + ToUtf8(current->attributes.Get(u"id")) +
                                                                   "' links to itself through href; the loop is cut there.");
                break;
            }
            const SVGNodePtr next = Linked(*step);
            step = next.get();
        }
    }
    // A gradient cannot take over a subtree that holds the gradient itself.
    if (Encloses(target.get(), *current))
    {
        SVGConversionLog::WarningOnce("gradient holds", "SVG document: a gradient links to an element that holds it; the link is ignored.");
        return;
    }
    if (!WithinBudget(*current, *target, 0))
        return;
    std::vector<SVGNodePtr> list = Flatten(target);
    CopyAttributes(*target, *current);
    if (list.empty())
        return;
    bool replacedLeaf = false;
    // A self-closing gradient cannot hold stops, so a start node takes its place in the list, in
    // the id registry and among its parent's children. If one were missed, later lookups or a
    // Flatten of the parent would still meet the empty leaf.
    if (current->type == SVGNodeType::kLeaf)
    {
        auto start = std::make_shared<SVGStartNode>(current->kind, current->attributes, current->depth);
        start->parent = current->parent;
        made.push_back(start);
        At(size_t(index)) = start;
        // A gradient linking to this one later takes the stops it now holds.
        if (s_Ids)
            if (const auto entry = s_Ids->find(current->attributes.Get(u"id")); entry != s_Ids->end() && entry->second == current)
                entry->second = start;
        if (current->parent != nullptr)
            std::replace(current->parent->children.begin(), current->parent->children.end(), current, SVGNodePtr(start));
        current = start;
        replacedLeaf = true;
    }
    // Drops the target's own node and its end, leaving what lies between. A leaf target has no
    // end, so its list is already empty after the first step.
    list.erase(list.begin());
    if (!list.empty())
        list.pop_back();
    if (!list.empty())
    {
        std::vector<SVGNodePtr> children;
        for (const SVGNodePtr& entry : list)
            if (entry->type != SVGNodeType::kEnd)
                children.push_back(entry);
        current->children = std::move(children);
    }
    // A leaf had no end node in the list, so one is added to close the new start. A leaf gradient
    // at 5 that takes two leaf stops is then followed by the stops at 6 and 7 and its end at 8.
    if (replacedLeaf)
        list.push_back(std::make_shared<SVGEndNode>(current->kind, current->depth));
    if (!list.empty())
    {
        InsertAfterCurrent(list);
        Inserted(size_t(index) + 1, list.size());
    }
}

bool SVGDocumentReader::ExpandUse()
{
    if (IsAtEnd())
        return false;
    const SVGNodePtr use = At(size_t(index));
    const SVGNodePtr target = Linked(*use);
    if (target == nullptr)
        return false;
    // Drops the expansions whose end node the walk has passed. Those left enclose this use, so
    // their number is its nesting depth and their targets are the elements being expanded around
    // it.
    while (!expansions.empty() && expansions.back().endIndex < size_t(index))
        expansions.pop_back();
    for (const OpenExpansion& expansion : expansions)
        if (expansion.target == target.get())
        {
            SVGConversionLog::WarningOnce("use loop", "SVG document: use elements name each other in a loop at '" + ToUtf8(LinkOf(use->attributes)) +
                                                            "'; the inner one is left out.");
            return false;
        }
    if (expansions.size() >= kMaxUseNesting)
    {
        SVGConversionLog::WarningOnce("use nesting", "SVG document: use elements nest more than " + std::to_string(kMaxUseNesting) + " deep at '" +
                                                           ToUtf8(LinkOf(use->attributes)) + "'; the inner ones are left out.");
        return false;
    }
    if (Encloses(target.get(), *use))
    {
        SVGConversionLog::WarningOnce("use holds", "SVG document: a use element names '" + ToUtf8(LinkOf(use->attributes)) +
                                                             "', an element that holds it; it is left out.");
        return false;
    }
    // The extra node is the end added for the use; its start only replaces the use node and adds
    // nothing.
    if (!WithinBudget(*use, *target, 1))
        return false;
    std::vector<SVGNodePtr> list = Flatten(target);
    if (list.empty())
        return false;
    // The width and height of a use are those of the svg or symbol it
    // places: its copy here carries them.
    const std::u16string& width = use->attributes.Get(u"width");
    const std::u16string& height = use->attributes.Get(u"height");
    if ((target->kind == SVG_ELEMENT_SVG || target->kind == SVG_ELEMENT_SYMBOL) && list.front().get() == target.get() &&
        target->type == SVGNodeType::kStart && (!width.empty() || !height.empty()))
    {
        // The target node is shared by the tree and the other uses of it, so the size is set on a
        // copy of the node, which shares the target's children.
        AttributeList sized = CopyOf(target->attributes);
        if (!width.empty())
            sized.Set(u"width", width);
        if (!height.empty())
            sized.Set(u"height", height);
        auto copy = std::make_shared<SVGStartNode>(target->kind, sized, target->depth);
        copy->parent = target->parent;
        copy->children = target->children;
        made.push_back(copy);
        list.front() = copy;
    }
    auto start = std::make_shared<SVGStartNode>(SVG_ELEMENT_USE, use->attributes, use->depth);
    start->parent = use->parent;
    made.push_back(start);
    // Only the list position changes. The tree keeps the original use node, so another expansion
    // of the subtree around it meets an unexpanded use and resolves it afresh.
    At(size_t(index)) = start;
    list.push_back(std::make_shared<SVGEndNode>(SVG_ELEMENT_USE, use->depth));
    InsertAfterCurrent(list);
    Inserted(size_t(index) + 1, list.size());
    // Recorded after Inserted, which would otherwise move this new end as well. A use at 10 whose
    // target flattens to 3 nodes inserts 4, at 11 to 14, so endIndex is 14, its own end node. The
    // registered target is stored rather than a sized copy, as the loop check compares that
    // pointer.
    expansions.push_back({size_t(index) + list.size(), target.get()});
    return true;
}

// Leaves an empty registry in place, so HasIdRegistry is true afterwards; after ClearIds it is
// false until an id is registered or this is called again.
void SVGDocumentReader::ResetIds()
{
    if (s_Ids)
        s_Ids->clear();
    else
        s_Ids.emplace();
}

void SVGDocumentReader::ClearIds()
{
    s_Ids.reset();
}
} // namespace VectorGraphics
