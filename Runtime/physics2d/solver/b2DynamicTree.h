#pragma once
// A bounding-volume tree of fat boxes: leaves are proxies, inner nodes hold
// the union of their children. Leaves are inserted where they grow the
// tree's perimeter least and the tree is kept balanced by rotations.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2GrowableStack.h"
#include "Runtime/physics2d/solver/b2Math.h"

constexpr int32_t b2_nullNode = -1;

struct b2TreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }

    // A leaf's fat box; an inner node's union of its children.
    b2AABB aabb;
    // The parent, or the next free node while the node is on the free list.
    int32_t parent;
    int32_t child1;
    int32_t child2;
    // 0 for a leaf, -1 for a free node; a balanced tree is far lower than
    // the range of 16 bits.
    int16_t height;
    // A leaf the broad phase queries this step (its move buffer holds it).
    bool moved;
};

// A query visits a node per level and waits on each one's memory: half a
// cache line per node, aligned, reads a node in one line. The leaves' user
// data, read only for the leaves a query reports, lives beside the nodes.
static_assert(sizeof(b2TreeNode) == 32, "a tree node fills half a cache line");

// The stack of a depth-first walk, kept apart from its count so that the
// count can live in a register: entries inline, moved to the heap only for a
// walk deeper than any balanced tree (a callback that grows the tree).
class b2TreeQueryStack
{
public:
    b2TreeQueryStack() = default;
    ~b2TreeQueryStack()
    {
        if (m_entries != m_inline)
            b2Free(m_entries);
    }
    b2TreeQueryStack(const b2TreeQueryStack&) = delete;
    b2TreeQueryStack& operator=(const b2TreeQueryStack&) = delete;

    int32_t* Entries() { return m_entries; }
    int32_t GetCapacity() const { return m_capacity; }
    // Doubles the room, keeping the first count entries; answers the entries.
    int32_t* Grow(int32_t count)
    {
        m_entries = b2GrowArray(m_entries, static_cast<size_t>(count), &m_capacity, m_inline);
        return m_entries;
    }

private:
    static constexpr int32_t kInline = 256;
    int32_t m_inline[kInline];
    int32_t* m_entries = m_inline;
    int32_t m_capacity = kInline;
};

class b2DynamicTree
{
public:
    b2DynamicTree();
    ~b2DynamicTree();
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    // A leaf whose box is aabb widened by the margin on every side, in the
    // given pair group (see GetPairGroup).
    int32_t CreateProxy(const b2AABB& aabb, void* userData, uintptr_t pairGroup = 0);
    void DestroyProxy(int32_t proxyId);

    // Nothing happens, and false is answered, while the fat box still holds
    // aabb. Otherwise the leaf is reinserted with a new fat box stretched
    // ahead by twice the displacement.
    bool MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void* GetUserData(int32_t proxyId) const { return m_userData[proxyId]; }
    // What the broad phase knows of a leaf's owner without reading it: 0 for
    // none, else a key whose low bit is a flag (the broad phase's rule).
    uintptr_t GetPairGroup(int32_t proxyId) const { return m_pairGroups[proxyId]; }
    void SetPairGroup(int32_t proxyId, uintptr_t pairGroup) { m_pairGroups[proxyId] = pairGroup; }
    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_nodes[proxyId].aabb; }
    bool WasMoved(int32_t proxyId) const { return m_nodes[proxyId].moved; }
    void SetMoved(int32_t proxyId, bool moved) { m_nodes[proxyId].moved = moved; }

    // callback->QueryCallback(proxyId) → bool for each leaf whose fat box
    // overlaps aabb (touching counts); false stops the query.
    template<typename T>
    void Query(T* callback, const b2AABB& aabb) const;

    // callback->QueryPairCallback(queryId, proxyId) for each leaf whose fat
    // box overlaps the fat box of the proxy queryId, for every queryId of
    // ids (b2_nullNode entries are skipped): the leaves Query reports, in the
    // same order for each queryId. A walk waits on each node it visits, so
    // several walk side by side, each on its own chain of loads, and the
    // reports of different proxies interleave. A new queryId's walk starts
    // only while callback->StartsQuery(); answers how many of ids were
    // started or passed over, so a caller can go on from there.
    template<typename T>
    size_t QueryProxies(T* callback, const int32_t* ids, size_t count) const;

    // callback->RayCastCallback(input, proxyId) → float for each leaf the
    // ray may reach: 0 stops the cast, a positive value becomes the ray's
    // new maximum fraction, a negative value leaves the ray as it is.
    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    // Height of the root (0 for a single leaf or an empty tree).
    int32_t GetHeight() const;
    int32_t GetNodeCount() const { return m_nodeCount; }
    int32_t GetNodeCapacity() const { return m_nodeCapacity; }
    int32_t GetRoot() const { return m_root; }
    int32_t GetInsertionCount() const { return m_insertionCount; }

    // Walks the whole tree and the free list and answers whether every link,
    // height and box is consistent.
    bool Validate() const;

private:
    int32_t AllocateNode();
    void FreeNode(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    // Rotates the taller child of a node that is out of balance above it;
    // answers the node now in its place.
    int32_t Balance(int32_t index);
    int32_t RotateUp(int32_t iA, int32_t iUp, int32_t iOther, bool upWasChild2);
    void Refit(int32_t index);

    int32_t m_root;
    b2TreeNode* m_nodes;
    // Each node's user data and pair group, by node index: null and 0 but
    // for leaves.
    void** m_userData;
    uintptr_t* m_pairGroups;
    int32_t m_nodeCount;
    int32_t m_nodeCapacity;
    int32_t m_freeList;
    int32_t m_insertionCount;
};

template<typename T>
void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    if (m_root == b2_nullNode || !b2TestOverlap(m_nodes[m_root].aabb, aabb))
        return;

    // Every node on the stack overlaps: children are tested before they are
    // pushed, and pushed without a branch on the test (whether two boxes
    // overlap is a coin toss to the branch predictor). The leaves come in the
    // same depth-first order as a test after the pop would give.
    b2TreeQueryStack storage;
    int32_t* stack = storage.Entries();
    int32_t capacity = storage.GetCapacity();
    int32_t count = 0;
    stack[count++] = m_root;
    while (count > 0)
    {
        const int32_t nodeId = stack[--count];
        const b2TreeNode* node = m_nodes + nodeId;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return;
            continue;
        }
        if (count + 2 > capacity)
        {
            stack = storage.Grow(count);
            capacity = storage.GetCapacity();
        }
        const int32_t child1 = node->child1;
        const int32_t child2 = node->child2;
        stack[count] = child1;
        count += static_cast<int32_t>(b2TestOverlap(m_nodes[child1].aabb, aabb));
        stack[count] = child2;
        count += static_cast<int32_t>(b2TestOverlap(m_nodes[child2].aabb, aabb));
    }
}

template<typename T>
size_t b2DynamicTree::QueryProxies(T* callback, const int32_t* ids, size_t count) const
{
    if (m_root == b2_nullNode || count == 0)
        return count;

    // The walks of Query, one per lane, a node of each lane in turn.
    struct Lane
    {
        b2TreeQueryStack storage;
        int32_t* stack;
        int32_t capacity;
        int32_t count;
        int32_t queryId;
        b2AABB aabb;
    };
    constexpr size_t kLanes = 4;
    Lane lanes[kLanes];
    const size_t laneCount = count < kLanes ? count : kLanes;
    size_t next = 0;
    // Puts the next proxy whose box reaches the root into the lane; false
    // when none is left or the callback takes no more.
    const auto start = [&](Lane& lane) {
        while (next < count && callback->StartsQuery())
        {
            const int32_t id = ids[next++];
            if (id == b2_nullNode || !b2TestOverlap(m_nodes[m_root].aabb, m_nodes[id].aabb))
                continue;
            lane.queryId = id;
            lane.aabb = m_nodes[id].aabb;
            lane.stack[0] = m_root;
            lane.count = 1;
            return true;
        }
        return false;
    };

    int32_t active = 0;
    for (size_t l = 0; l < laneCount; ++l)
    {
        Lane& lane = lanes[l];
        lane.stack = lane.storage.Entries();
        lane.capacity = lane.storage.GetCapacity();
        lane.count = 0;
        active += static_cast<int32_t>(start(lane));
    }
    while (active > 0)
    {
        for (size_t l = 0; l < laneCount; ++l)
        {
            Lane& lane = lanes[l];
            if (lane.count == 0)
                continue;
            const int32_t nodeId = lane.stack[--lane.count];
            const b2TreeNode* node = m_nodes + nodeId;
            if (node->IsLeaf())
            {
                callback->QueryPairCallback(lane.queryId, nodeId);
            }
            else
            {
                if (lane.count + 2 > lane.capacity)
                {
                    lane.stack = lane.storage.Grow(lane.count);
                    lane.capacity = lane.storage.GetCapacity();
                }
                // Pushed untested and counted only when they overlap, as in Query.
                const int32_t child1 = node->child1;
                const int32_t child2 = node->child2;
                lane.stack[lane.count] = child1;
                lane.count += static_cast<int32_t>(b2TestOverlap(m_nodes[child1].aabb, lane.aabb));
                lane.stack[lane.count] = child2;
                lane.count += static_cast<int32_t>(b2TestOverlap(m_nodes[child2].aabb, lane.aabb));
            }
            if (lane.count == 0 && !start(lane))
                --active;
        }
    }
    return next;
}

template<typename T>
void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    const b2Vec2 p1 = input.p1;
    const b2Vec2 p2 = input.p2;
    const b2Vec2 r = b2Normalized(p2 - p1);

    // The ray's normal: a box is missed when its centre lies farther from the
    // ray's line than its extents reach along that normal.
    const b2Vec2 v = b2Cross(1.0f, r);
    const b2Vec2 absV = b2Abs(v);

    float maxFraction = input.maxFraction;
    b2AABB segmentAABB;
    {
        const b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<int32_t, 256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;

        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;

        const b2Vec2 c = node->aabb.GetCenter();
        const b2Vec2 h = node->aabb.GetExtents();
        const float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(absV, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;

            const float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;

            if (value > 0.0f)
            {
                maxFraction = value;
                const b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
