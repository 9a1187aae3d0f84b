#pragma once
// A region quadtree of payloads with a rectangle each. A node keeps up to
// its capacity of items; past that, an item that fits wholly in one quadrant
// goes down into a child made on demand, and an item straddling a centre
// line stays where it stops. Removing the last item of a leaf prunes empty
// nodes upwards. Queries answer a list of items, or null when none match.
//
// Nodes are owned by their parents; an item refers to its node weakly, so an
// item whose node was pruned or cleared away raises a NullReference error
// when it is removed or moved again, instead of touching freed memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/util/BoundsRect.h"

namespace Game
{
template<class T> class SpatialTree;
template<class T> class SpatialTreeNode;

template<class T>
class SpatialTreeItem : public std::enable_shared_from_this<SpatialTreeItem<T>>
{
public:
    SpatialTreeItem(T payload, const BoundsRect& rect) : payload(std::move(payload)), bounds(rect) {}

    T payload;
    BoundsRect bounds;

    int32_t Depth() const { return m_Depth; }
    std::shared_ptr<SpatialTreeNode<T>> Node() const { return m_Node.lock(); }
    SpatialTree<T>* Tree() const
    {
        auto node = m_Node.lock();
        return node ? node->tree : nullptr;
    }

    void Remove()
    {
        std::shared_ptr<SpatialTreeNode<T>> node = LiveNode();
        auto& items = *node->items;
        for (auto it = items.begin(); it != items.end(); ++it)
        {
            if (it->get() == this)
            {
                items.erase(it);
                break;
            }
        }
        if (!items.empty())
            return;
        node->Prune();
    }

    void SetBounds(const BoundsRect& rect)
    {
        if (rect == bounds)
            return;
        std::shared_ptr<SpatialTreeNode<T>> node = LiveNode();
        bounds.SetCorners(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
        if (node->bounds.Contains(bounds))
            return;
        std::shared_ptr<SpatialTreeNode<T>> root = SpatialTreeNode<T>::GetRoot(node);
        auto self = this->shared_from_this();
        Remove();
        root->Insert(self);
    }

private:
    friend class SpatialTreeNode<T>;

    std::shared_ptr<SpatialTreeNode<T>> LiveNode() const
    {
        std::shared_ptr<SpatialTreeNode<T>> node = m_Node.lock();
        if (!node || !node->items)
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        return node;
    }

    std::weak_ptr<SpatialTreeNode<T>> m_Node;
    int32_t m_Depth = 0;
};

template<class T>
class SpatialTreeNode : public std::enable_shared_from_this<SpatialTreeNode<T>>
{
public:
    using ItemPtr = std::shared_ptr<SpatialTreeItem<T>>;
    using List = std::vector<ItemPtr>;
    using NodePtr = std::shared_ptr<SpatialTreeNode<T>>;

    SpatialTreeNode(const BoundsRect& rect, std::weak_ptr<SpatialTreeNode> parentNode, SpatialTree<T>* owner, int32_t nodeCapacity)
        : capacity(nodeCapacity), bounds(rect), parent(std::move(parentNode)), tree(owner)
    {
    }

    int32_t capacity = 1;
    BoundsRect bounds;
    std::weak_ptr<SpatialTreeNode> parent;
    NodePtr upperLeft, upperRight, lowerLeft, lowerRight;
    std::unique_ptr<List> items;
    SpatialTree<T>* tree = nullptr;
    int32_t depth = 0;

    // Past this depth items stay where they are: rectangles that all fit one
    // shrinking quadrant (the same point many times) would otherwise make
    // one level per item.
    static constexpr int32_t kMaxDepth = 64;

    int32_t Depth() const { return depth; }

    static NodePtr GetRoot(NodePtr node)
    {
        while (NodePtr up = node->parent.lock())
            node = up;
        return node;
    }

    ItemPtr Insert(T payload, const BoundsRect& rect) { return Insert(std::make_shared<SpatialTreeItem<T>>(std::move(payload), rect)); }

    ItemPtr Insert(const ItemPtr& item)
    {
        const BoundsRect& r = item->bounds;
        SpatialTreeNode* node = this;
        for (;;)
        {
            if (!node->items)
                node->items = std::make_unique<List>();
            if (!node->bounds.Contains(r) || int32_t(node->items->size()) < node->capacity || node->depth >= kMaxDepth)
                break;
            const bool straddlesVertical = r.xMin < node->bounds.centerX && r.xMax > node->bounds.centerX;
            const bool straddlesHorizontal = r.yMax > node->bounds.centerY && r.yMin < node->bounds.centerY;
            if (straddlesVertical || straddlesHorizontal)
                break;
            node = node->ChildFor(r).get();
        }
        item->m_Node = node->shared_from_this();
        item->m_Depth = node->depth;
        node->items->push_back(item);
        return item;
    }

    std::unique_ptr<List> QueryPoint(float x, float y) const
    {
        if (!bounds.Contains(x, y))
            return nullptr;
        return Collect([&](const BoundsRect& node) { return node.Contains(x, y); }, [&](const BoundsRect& r) { return r.Contains(x, y); });
    }

    std::unique_ptr<List> QueryContained(const BoundsRect& rect) const
    {
        return Collect([&](const BoundsRect& node) { return node.Overlaps(rect); }, [&](const BoundsRect& r) { return rect.Contains(r); });
    }

    std::unique_ptr<List> QueryIntersecting(const BoundsRect& rect) const
    {
        return Collect([&](const BoundsRect& node) { return node.Overlaps(rect); }, [&](const BoundsRect& r) { return rect.Overlaps(r); });
    }

    void Clear()
    {
        std::vector<NodePtr> pending;
        auto takeChildren = [&pending](SpatialTreeNode& node) {
            for (NodePtr* child : {&node.upperLeft, &node.upperRight, &node.lowerLeft, &node.lowerRight})
                if (*child)
                    pending.push_back(std::move(*child));
        };
        items.reset();
        takeChildren(*this);
        depth = 0;
        // Children are released one by one, not by a chain of destructors.
        while (!pending.empty())
        {
            NodePtr node = std::move(pending.back());
            pending.pop_back();
            node->items.reset();
            node->depth = 0;
            takeChildren(*node);
        }
    }

    void RemoveFromParent()
    {
        NodePtr up = parent.lock();
        if (!up)
            return;
        for (NodePtr* slot : {&up->upperLeft, &up->upperRight, &up->lowerLeft, &up->lowerRight})
        {
            if (slot->get() == this)
            {
                NodePtr keep = *slot; // this node lives until the call ends
                Clear();
                slot->reset();
                return;
            }
        }
    }

    bool IsEmpty() const
    {
        return (!items || items->empty()) && !upperLeft && !upperRight && !lowerLeft && !lowerRight;
    }

    static void Prune(NodePtr node)
    {
        while (node && node->IsEmpty())
        {
            NodePtr up = node->parent.lock();
            node->RemoveFromParent();
            node = up;
        }
    }
    void Prune() { Prune(this->shared_from_this()); }

private:
    NodePtr ChildFor(const BoundsRect& r)
    {
        const bool upper = r.yMin >= bounds.centerY;
        const bool left = r.xMax <= bounds.centerX;
        const float cx = bounds.centerX, cy = bounds.centerY;
        NodePtr& slot = upper ? (left ? upperLeft : upperRight) : (left ? lowerLeft : lowerRight);
        if (!slot)
        {
            BoundsRect quadrant = upper ? (left ? BoundsRect(bounds.xMin, cy, cx, bounds.yMax) : BoundsRect(cx, cy, bounds.xMax, bounds.yMax))
                                        : (left ? BoundsRect(bounds.xMin, bounds.yMin, cx, cy) : BoundsRect(cx, bounds.yMin, bounds.xMax, cy));
            slot = std::make_shared<SpatialTreeNode>(quadrant, this->weak_from_this(), tree, capacity);
            slot->depth = depth + 1;
        }
        return slot;
    }

    // Visits this node and its children in the order upper-left, upper-right,
    // lower-left, lower-right, depth first (an explicit stack: trees of
    // degenerate rectangles grow deep), entering a node only when enter
    // accepts its bounds.
    template<class Enter, class Match>
    std::unique_ptr<List> Collect(Enter enter, Match match) const
    {
        auto found = std::make_unique<List>();
        std::vector<const SpatialTreeNode*> pending{this};
        while (!pending.empty())
        {
            const SpatialTreeNode* node = pending.back();
            pending.pop_back();
            if (!enter(node->bounds))
                continue;
            if (node->items)
                for (const ItemPtr& item : *node->items)
                    if (match(item->bounds))
                        found->push_back(item);
            for (const NodePtr* child : {&node->lowerRight, &node->lowerLeft, &node->upperRight, &node->upperLeft})
                if (*child)
                    pending.push_back(child->get());
        }
        if (found->empty())
            return nullptr;
        return found;
    }
};

template<class T>
class SpatialTree
{
public:
    using Node = SpatialTreeNode<T>;
    using ItemPtr = typename Node::ItemPtr;
    using List = typename Node::List;

    explicit SpatialTree(const BoundsRect& rect, int32_t nodeCapacity = 1) : bounds(rect), capacity(nodeCapacity) { Reset(); }
    SpatialTree(const SpatialTree&) = delete;
    SpatialTree& operator=(const SpatialTree&) = delete;
    ~SpatialTree() { root->Clear(); }

    std::shared_ptr<Node> root;
    BoundsRect bounds;
    int32_t capacity = 1;

    const std::shared_ptr<Node>& Root() const { return root; }
    ItemPtr Insert(T payload, const BoundsRect& rect) { return root->Insert(std::move(payload), rect); }
    std::unique_ptr<List> QueryPoint(float x, float y) const { return root->QueryPoint(x, y); }
    std::unique_ptr<List> QueryContained(const BoundsRect& rect) const { return root->QueryContained(rect); }
    std::unique_ptr<List> QueryIntersecting(const BoundsRect& rect) const { return root->QueryIntersecting(rect); }
    void Clear() { root->Clear(); }
    void Reset()
    {
        if (root)
            root->Clear();
        root = std::make_shared<Node>(bounds, std::weak_ptr<Node>(), this, capacity);
    }
};
} // namespace Game
