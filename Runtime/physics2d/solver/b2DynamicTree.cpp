/*
 * Keeps a binary tree of enlarged bounding boxes in one growable node pool, where leaves are
 * proxies and each inner node's box encloses its two children. Nodes refer to one another by
 * index, so ids survive a pool move, while unused nodes form a free list. Creating, moving and
 * destroying proxies all go through InsertLeaf and RemoveLeaf, which then climb to the root,
 * calling Balance and Refit at each ancestor. User data and pair groups live in side arrays that
 * share the node index and must grow together with the pool.
 */
#include "Runtime/physics2d/solver/b2DynamicTree.h"

#include <cstring>

namespace
{
// Free nodes reuse parent as the link to the next free node, and height -1 marks them as free. At
// least one node must be in the range, because the last entry is written unconditionally.
void LinkFreeNodes(b2TreeNode* nodes, int32_t first, int32_t capacity)
{
    for (int32_t i = first; i < capacity - 1; ++i)
    {
        nodes[i].parent = i + 1;
        nodes[i].height = -1;
    }
    nodes[capacity - 1].parent = b2_nullNode;
    nodes[capacity - 1].height = -1;
}

b2TreeNode* AllocateNodes(int32_t capacity)
{
    return static_cast<b2TreeNode*>(b2AllocAligned(b2ArrayBytes(static_cast<size_t>(capacity), sizeof(b2TreeNode)), 64));
}

// A new array of capacity entries: the first count copied from old (which is
// freed), the rest zero.
template<typename T>
T* RegrowLeafArray(T* old, int32_t count, int32_t capacity)
{
    // With no old array, count has to be 0, since the first count entries are then neither copied
    // nor cleared. The bytewise copy also requires a trivially copyable T.
    T* grown = b2AllocArray<T>(static_cast<size_t>(capacity));
    if (old != nullptr)
    {
        std::memcpy(static_cast<void*>(grown), old, static_cast<size_t>(count) * sizeof(T));
        b2Free(old);
    }
    std::memset(static_cast<void*>(grown + count), 0, static_cast<size_t>(capacity - count) * sizeof(T));
    return grown;
}
}

b2DynamicTree::b2DynamicTree()
    : m_root(b2_nullNode)
    , m_nodes(nullptr)
    , m_nodeCount(0)
    , m_nodeCapacity(16)
    , m_freeList(0)
    , m_insertionCount(0)
{
    m_nodes = AllocateNodes(m_nodeCapacity);
    std::memset(static_cast<void*>(m_nodes), 0, static_cast<size_t>(m_nodeCapacity) * sizeof(b2TreeNode));
    m_userData = RegrowLeafArray<void*>(nullptr, 0, m_nodeCapacity);
    m_pairGroups = RegrowLeafArray<uintptr_t>(nullptr, 0, m_nodeCapacity);
    // Linking comes after the clearing, which would otherwise wipe the links. The list runs 0, 1,
    // up to 15, matching the initial m_freeList of 0.
    LinkFreeNodes(m_nodes, 0, m_nodeCapacity);
}

b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_pairGroups);
    b2Free(m_userData);
    b2Free(m_nodes);
}

// Growing moves the arrays, so pointers or references into m_nodes do not survive this call;
// indices do. The node's box is not reset and is left for the caller to fill.
int32_t b2DynamicTree::AllocateNode()
{
    if (m_freeList == b2_nullNode)
    {
        // The pool is full: double it, keeping every node at its index.
        b2TreeNode* oldNodes = m_nodes;
        // Node ids are int32_t: a pool twice as large could not name its nodes.
        b2Assert(m_nodeCapacity <= INT32_MAX / 2);
        m_nodeCapacity *= 2;
        m_nodes = AllocateNodes(m_nodeCapacity);
        // An empty free list means that nodes 0 to m_nodeCount - 1 are all in use, so copying that
        // many loses nothing. Growing from 16 to 32 puts nodes 16 to 31 on the new free list.
        std::memcpy(static_cast<void*>(m_nodes), oldNodes, static_cast<size_t>(m_nodeCount) * sizeof(b2TreeNode));
        std::memset(static_cast<void*>(m_nodes + m_nodeCount), 0, static_cast<size_t>(m_nodeCapacity - m_nodeCount) * sizeof(b2TreeNode));
        b2Free(oldNodes);
        m_userData = RegrowLeafArray(m_userData, m_nodeCount, m_nodeCapacity);
        m_pairGroups = RegrowLeafArray(m_pairGroups, m_nodeCount, m_nodeCapacity);

        LinkFreeNodes(m_nodes, m_nodeCount, m_nodeCapacity);
        m_freeList = m_nodeCount;
    }

    const int32_t nodeId = m_freeList;
    b2TreeNode* node = m_nodes + nodeId;
    // The parent field still holds the free list link at this point, so it has to be read before
    // it is reset.
    m_freeList = node->parent;
    node->parent = b2_nullNode;
    node->child1 = b2_nullNode;
    node->child2 = b2_nullNode;
    node->height = 0;
    m_userData[nodeId] = nullptr;
    m_pairGroups[nodeId] = 0;
    node->moved = false;
    ++m_nodeCount;
    return nodeId;
}

// The node goes to the head of the free list and is the next one handed out. Its parent link is
// overwritten, so a caller that needs it must read it first.
void b2DynamicTree::FreeNode(int32_t nodeId)
{
    b2Assert(0 <= nodeId && nodeId < m_nodeCapacity && m_nodeCount > 0);
    m_nodes[nodeId].parent = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

// The stored box is larger than the given one by b2_aabbExtension on each side, which lets
// MoveProxy ignore small motions. The returned index names the proxy until DestroyProxy.
int32_t b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData, uintptr_t pairGroup)
{
    const int32_t proxyId = AllocateNode();
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_userData[proxyId] = userData;
    m_pairGroups[proxyId] = pairGroup;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int32_t proxyId)
{
    b2Assert(0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf());
    // The leaf is unlinked first because RemoveLeaf needs the parent index that FreeNode
    // overwrites.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

// Returns false, with the tree untouched, while the enlarged box still contains the new one; true
// means the leaf was reinserted under the same id.
bool b2DynamicTree::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    b2Assert(0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf());
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;

    // Unless the leaf is the root, this frees its parent node, and the InsertLeaf below takes one
    // node back, so a move does not grow the pool.
    RemoveLeaf(proxyId);

    b2AABB b = aabb;
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    // Stretch the box ahead of the motion.
    const b2Vec2 d = b2_aabbMultiplier * displacement;
    // Only the side facing the motion is stretched: a displacement of (-1, 0) lowers lowerBound.x
    // by b2_aabbMultiplier and leaves upperBound.x alone.
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;

    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

// Both children must already have correct heights and boxes, which is why callers work from the
// bottom up. The index must be an inner node.
void b2DynamicTree::Refit(int32_t index)
{
    b2TreeNode* node = m_nodes + index;
    const b2TreeNode& child1 = m_nodes[node->child1];
    const b2TreeNode& child2 = m_nodes[node->child2];
    node->height = static_cast<int16_t>(1 + b2Max(child1.height, child2.height));
    node->aabb.Combine(child1.aabb, child2.aabb);
}

// The leaf must have its box set and must not be linked into the tree. It ends up as child2 of a
// new inner node that takes the place of the chosen sibling.
void b2DynamicTree::InsertLeaf(int32_t leaf)
{
    ++m_insertionCount;

    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    // The sibling: descend while pairing the leaf lower down is cheaper.
    const b2AABB leafAABB = m_nodes[leaf].aabb;
    int32_t index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;

        const float area = m_nodes[index].aabb.GetPerimeter();
        b2AABB combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        const float combinedArea = combinedAABB.GetPerimeter();

        // Pairing here makes a new parent of the combined box; every
        // ancestor grows by the same amount whichever way we descend.
        const float cost = 2.0f * combinedArea;
        const float inheritanceCost = 2.0f * (combinedArea - area);

        // Descending costs the growth of the child's box (all of it for a
        // leaf child, which would get a new parent) plus the inheritance.
        const auto descentCost = [&](int32_t child) {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child].aabb);
            if (m_nodes[child].IsLeaf())
                return aabb.GetPerimeter() + inheritanceCost;
            return (aabb.GetPerimeter() - m_nodes[child].aabb.GetPerimeter()) + inheritanceCost;
        };
        // Suppose the node's perimeter would grow from 16 to 20: pairing here costs 40 and the
        // inheritance is 8. A leaf child with a combined perimeter of 12 costs 20, and an inner
        // child growing from 10 to 14 costs 12, so the descent enters the inner child. Equal child
        // costs go to child2.
        const float cost1 = descentCost(child1);
        const float cost2 = descentCost(child2);

        if (cost < cost1 && cost < cost2)
            break;

        index = cost1 < cost2 ? child1 : child2;
    }

    const int32_t sibling = index;
    const int32_t oldParent = m_nodes[sibling].parent;
    // This may move the pool, so only indices and the copied leafAABB are used across it.
    const int32_t newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_userData[newParent] = nullptr;
    m_pairGroups[newParent] = 0;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].height = static_cast<int16_t>(m_nodes[sibling].height + 1);
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }

    // Rebalance and refit the ancestors.
    index = m_nodes[leaf].parent;
    // Balance may lift another node into this position, so Refit and the step to the parent use
    // the index it returns.
    while (index != b2_nullNode)
    {
        index = Balance(index);
        Refit(index);
        index = m_nodes[index].parent;
    }
}

// The leaf's parent goes away with it, since an inner node needs two children. The leaf itself is
// not freed and keeps a stale parent link, so the caller must free or reinsert it.
void b2DynamicTree::RemoveLeaf(int32_t leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }

    const int32_t parent = m_nodes[leaf].parent;
    const int32_t grandParent = m_nodes[parent].parent;
    const int32_t sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent != b2_nullNode)
    {
        // The sibling takes the parent's place.
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parent = grandParent;
        FreeNode(parent);

        int32_t index = grandParent;
        while (index != b2_nullNode)
        {
            index = Balance(index);
            Refit(index);
            index = m_nodes[index].parent;
        }
    }
    else
    {
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
    }
}

// Returns the index of the node now at the top of this subtree, which is iA unless a rotation took
// place. The children's heights must be current.
int32_t b2DynamicTree::Balance(int32_t iA)
{
    const b2TreeNode& A = m_nodes[iA];
    if (A.IsLeaf() || A.height < 2)
        return iA;

    // A difference of one level is tolerated. At two or more the taller child has height 2 or
    // above, so it is an inner node with the two children RotateUp needs.
    const int32_t balance = m_nodes[A.child2].height - m_nodes[A.child1].height;
    if (balance > 1)
        return RotateUp(iA, A.child2, A.child1, true);
    if (balance < -1)
        return RotateUp(iA, A.child1, A.child2, false);
    return iA;
}

// With other at height 0 and the risen node at height 2 over grandchildren of heights 1 and 0, A
// drops to height 1 and the risen node stays at 2, where the subtree stood at 3 before.
int32_t b2DynamicTree::RotateUp(int32_t iA, int32_t iUp, int32_t iOther, bool upWasChild2)
{
    b2TreeNode* A = m_nodes + iA;
    b2TreeNode* up = m_nodes + iUp;
    const b2TreeNode* other = m_nodes + iOther;

    // The taller grandchild stays with the risen node (the second one on a
    // tie); the other takes the risen node's place under A.
    const int32_t iX = up->child1;
    const int32_t iY = up->child2;
    const int32_t iTaller = m_nodes[iX].height > m_nodes[iY].height ? iX : iY;
    const int32_t iShorter = iTaller == iX ? iY : iX;
    b2TreeNode* taller = m_nodes + iTaller;
    b2TreeNode* shorter = m_nodes + iShorter;

    // Both grandchild indices were read above because this overwrites child1. The risen node must
    // likewise take over A's parent before A is hung beneath it.
    up->child1 = iA;
    up->parent = A->parent;
    A->parent = iUp;
    if (up->parent != b2_nullNode)
    {
        if (m_nodes[up->parent].child1 == iA)
            m_nodes[up->parent].child1 = iUp;
        else
            m_nodes[up->parent].child2 = iUp;
    }
    else
    {
        m_root = iUp;
    }

    up->child2 = iTaller;
    if (upWasChild2)
        A->child2 = iShorter;
    else
        A->child1 = iShorter;
    shorter->parent = iA;

    // A is recomputed first, as the risen node's box and height are built from it.
    A->aabb.Combine(other->aabb, shorter->aabb);
    up->aabb.Combine(A->aabb, taller->aabb);
    A->height = static_cast<int16_t>(1 + b2Max(other->height, shorter->height));
    up->height = static_cast<int16_t>(1 + b2Max(A->height, taller->height));
    return iUp;
}

// An empty tree and a single leaf both give 0.
int32_t b2DynamicTree::GetHeight() const
{
    if (m_root == b2_nullNode)
        return 0;
    return m_nodes[m_root].height;
}

// Walks the tree from the root, then the free list, and returns false at the first inconsistency.
// Nothing is modified.
bool b2DynamicTree::Validate() const
{
    int32_t reached = 0;
    if (m_root != b2_nullNode)
    {
        if (m_root < 0 || m_root >= m_nodeCapacity || m_nodes[m_root].parent != b2_nullNode)
            return false;
        b2GrowableStack<int32_t, 256> stack;
        stack.Push(m_root);
        while (stack.GetCount() > 0)
        {
            const int32_t index = stack.Pop();
            // More nodes than in use means a cycle.
            if (++reached > m_nodeCount)
                return false;
            const b2TreeNode& node = m_nodes[index];
            if (node.IsLeaf())
            {
                if (node.child2 != b2_nullNode || node.height != 0)
                    return false;
                continue;
            }

            const int32_t child1 = node.child1;
            const int32_t child2 = node.child2;
            if (child1 < 0 || child1 >= m_nodeCapacity || child2 < 0 || child2 >= m_nodeCapacity)
                return false;
            const b2TreeNode& node1 = m_nodes[child1];
            const b2TreeNode& node2 = m_nodes[child2];
            if (node1.parent != index || node2.parent != index)
                return false;
            if (node.height != 1 + b2Max(node1.height, node2.height))
                return false;
            b2AABB combined;
            combined.Combine(node1.aabb, node2.aabb);
            // Exact comparison works because Refit and RotateUp build inner boxes with the same
            // Combine on the same children.
            if (combined.lowerBound != node.aabb.lowerBound || combined.upperBound != node.aabb.upperBound)
                return false;
            stack.Push(child1);
            stack.Push(child2);
        }
    }

    int32_t freeCount = 0;
    for (int32_t index = m_freeList; index != b2_nullNode; index = m_nodes[index].parent)
    {
        // The range test comes first so that a bad index is never dereferenced, and the running
        // count ends the walk if the list loops.
        if (index < 0 || index >= m_nodeCapacity || m_nodes[index].height != -1 || ++freeCount > m_nodeCapacity)
            return false;
    }
    // Each node must be either reachable from the root or on the free list; one that is in neither
    // makes the sum fall short of the capacity.
    return reached == m_nodeCount && reached + freeCount == m_nodeCapacity;
}
