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
        if (!items)
            items = std::make_unique<List>();
        const BoundsRect& r = item->bounds;
        if (bounds.Contains(r) && int32_t(items->size()) >= capacity)
        {
            const bool straddlesVertical = r.xMin < bounds.centerX && r.xMax > bounds.centerX;
            const bool straddlesHorizontal = r.yMax > bounds.centerY && r.yMin < bounds.centerY;
            if (!straddlesVertical && !straddlesHorizontal)
                return ChildFor(r)->Insert(item);
        }
        item->m_Node = this->shared_from_this();
        item->m_Depth = depth;
        items->push_back(item);
        return item;
    }

    std::unique_ptr<List> QueryPoint(float x, float y) const
    {
        if (!bounds.Contains(x, y))
            return nullptr;
        return Collect([&](const BoundsRect& r) { return r.Contains(x, y); }, [&](const SpatialTreeNode& child) { return child.QueryPoint(x, y); });
    }

    std::unique_ptr<List> QueryContained(const BoundsRect& rect) const
    {
        if (!bounds.Overlaps(rect))
            return nullptr;
        return Collect([&](const BoundsRect& r) { return rect.Contains(r); }, [&](const SpatialTreeNode& child) { return child.QueryContained(rect); });
    }

    std::unique_ptr<List> QueryIntersecting(const BoundsRect& rect) const
    {
        if (!bounds.Overlaps(rect))
            return nullptr;
        return Collect([&](const BoundsRect& r) { return rect.Overlaps(r); }, [&](const SpatialTreeNode& child) { return child.QueryIntersecting(rect); });
    }

    void Clear()
    {
        items.reset();
        for (NodePtr* child : {&upperLeft, &upperRight, &lowerLeft, &lowerRight})
        {
            if (*child)
                (*child)->Clear();
            child->reset();
        }
        depth = 0;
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

    template<class Match, class Recurse>
    std::unique_ptr<List> Collect(Match match, Recurse recurse) const
    {
        auto found = std::make_unique<List>();
        if (items)
            for (const ItemPtr& item : *items)
                if (match(item->bounds))
                    found->push_back(item);
        for (const NodePtr* child : {&upperLeft, &upperRight, &lowerLeft, &lowerRight})
        {
            if (!*child)
                continue;
            if (std::unique_ptr<List> more = recurse(**child))
                found->insert(found->end(), more->begin(), more->end());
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
