/*
 * Stores transform trees as parallel arrays indexed by node, with the edits, change marking and
 * pose queries that work on them. nextIndices and prevIndices chain nodes in depth-first order, so
 * a subtree is the run of deepChildCount nodes that starts at its root; unused nodes form another
 * chain that begins at firstFree. Structural edits are split into small steps, so links, parents,
 * counts and Transform pointers are brought into line by separate calls. Pose queries climb
 * parentIndices towards the root, while the inverse point and rotation queries collect that path
 * first and run it from the root down.
 */
#include "Runtime/core/transform/TransformHierarchy.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/memory/GroupAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/core/utility/DynamicArray.h"

namespace
{
// Scale components this close to zero leave their axis unscaled when a pose
// is taken back into local space, instead of dividing by (almost) zero.
constexpr float kMinInverseScale = 1e-9f;

// The node and its ancestors, node first, node 0 last. Most trees are
// shallow; deep chains spill into temporary memory.
class AncestorChain
{
public:
    // Measures the depth first, then stores the path, in the local array for up to 64 nodes. If
    // the temporary array cannot be allocated the chain is empty, and the inverse walks then
    // return their input unchanged.
    AncestorChain(const TransformHierarchy& h, int32_t node) : m_Overflow(kMemTempAlloc), m_Nodes(m_Local), m_Count(0)
    {
        size_t count = 0;
        for (int32_t i = node; i != -1; i = h.parentIndices[i])
            ++count;
        if (count > kLocalCount && m_Overflow.resize_initialized(count))
            m_Nodes = m_Overflow.data();
        else if (count > kLocalCount)
            count = 0;
        size_t k = 0;
        for (int32_t i = node; i != -1 && k < count; i = h.parentIndices[i])
            m_Nodes[k++] = i;
        m_Count = count;
    }

    size_t size() const { return m_Count; }
    int32_t operator[](size_t i) const { return m_Nodes[i]; }

private:
    static constexpr size_t kLocalCount = 64;
    int32_t m_Local[kLocalCount];
    dynamic_array<int32_t> m_Overflow;
    int32_t* m_Nodes;
    size_t m_Count;
};

inline float SignOf(float v)
{
    // Reads the sign bit, so -0.0 counts as negative here just as it does in CalculateScaleType.
    return std::signbit(v) ? -1.0f : 1.0f;
}

// A negative scale component mirrors the rotation axes below it.
inline Quaternionf FlipRotation(const Quaternionf& q, const Vector3f& s)
{
    const float sx = SignOf(s.x), sy = SignOf(s.y), sz = SignOf(s.z);
    // With scale (-1, 1, 1) the x component stays and y and z change sign. The same flip applied
    // twice gives the rotation back, which ParentToLocalRotation relies on.
    return Quaternionf(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
}

inline float SafeInverse(float s)
{
    return std::fabs(s) < kMinInverseScale ? 1.0f : 1.0f / s;
}

inline Vector3f DivideByScale(const Vector3f& p, const Vector3f& s)
{
    return Vector3f(p.x * SafeInverse(s.x), p.y * SafeInverse(s.y), p.z * SafeInverse(s.z));
}

inline Vector3f LocalToParentPoint(const TransformTRS& trs, const Vector3f& p)
{
    return trs.t + RotateVectorByQuat(trs.q, Scale(trs.s, p));
}

inline Vector3f ParentToLocalPoint(const TransformTRS& trs, const Vector3f& p)
{
    // Undoes LocalToParentPoint in reverse order: translation, rotation, then scale. With t.x = 3,
    // scale 2 and no rotation, x = 5 becomes (5 - 3) / 2 = 1.
    return DivideByScale(RotateVectorByQuat(Conjugate(trs.q), p - trs.t), trs.s);
}

inline Quaternionf ParentToLocalRotation(const TransformTRS& trs, const Quaternionf& q)
{
    // The flip comes after the multiplication because GetWorldRotation flips before it multiplies;
    // swapping the two would break the round trip under a mirrored node.
    return FlipRotation(MultiplyQuaternions(Conjugate(trs.q), q), trs.s);
}

void NodeMatrix(const TransformTRS& trs, Matrix4x4f& out)
{
    out.SetTRS(trs.t, trs.q, trs.s);
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

// Moves by -T, rotates by the conjugate and divides by the scale.
void NodeInverseMatrix(const TransformTRS& trs, Matrix4x4f& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(trs.q, r);
    const float inv[3] = {SafeInverse(trs.s.x), SafeInverse(trs.s.y), SafeInverse(trs.s.z)};
    for (int row = 0; row < 3; ++row)
    {
        // Reading r with row and column swapped transposes it, which inverts a rotation. Each row
        // is then divided by the scale of its own axis.
        for (int column = 0; column < 3; ++column)
            out.Get(row, column) = inv[row] * r.Get(column, row);
    }
    // The translation goes through the 3x3 part just built, so that part must be complete.
    // Unrotated, with scale 2 and t.x = 3, it is -(0.5 * 3) = -1.5, and x = 5 maps to 2.5 - 1.5 =
    // 1.
    for (int row = 0; row < 3; ++row)
        out.Get(row, 3) = -(out.Get(row, 0) * trs.t.x + out.Get(row, 1) * trs.t.y + out.Get(row, 2) * trs.t.z);
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

// Copies the pointer to the Transform, not the object, so source and target nodes name the same
// Transform until a caller changes that. The copied deepChildCount is right only because
// CopySubtree brings the whole subtree along.
void CopyNode(const TransformHierarchy& s, int32_t sn, TransformHierarchy& t, int32_t tn, uint32_t mask, bool fresh)
{
    t.localTransforms[tn] = s.localTransforms[sn];
    t.scaleTypes[tn] = s.scaleTypes[sn];
    t.deepChildCount[tn] = s.deepChildCount[sn];
    t.transforms[tn] = s.transforms[sn];
    t.SetWantsChangedMessage(tn, s.WantsChangedMessage(sn));
    t.pendingChangeFlags[tn] = 0;
    if (fresh)
    {
        // A fresh node is subscribed to the systems in mask and starts out changed for them all.
        t.systemInterested[tn] = mask;
        t.systemChanged[tn] = mask;
    }
    else
    {
        t.systemInterested[tn] = s.systemInterested[sn];
        // Keeps changes not yet consumed and adds mask only where the node is interested. With
        // changed 001, mask 110 and interest 011 the result is 001 | 010 = 011.
        t.systemChanged[tn] = s.systemChanged[sn] | (mask & t.systemInterested[tn]);
    }
    t.combinedSystemChanged |= t.systemChanged[tn];
}

// Copies the subtree of node into the target nodes named by targetNodes (in
// depth-first order) and maps parent indices through an ancestor stack; the
// subtree root gets parent -1 (callers rebind it).
void CopySubtree(const TransformHierarchy& source, int32_t node, TransformHierarchy& target, const int32_t* targetNodes, uint32_t count,
                 uint32_t mask, bool fresh)
{
    dynamic_array<int32_t> sourceStack(kMemTempAlloc);
    dynamic_array<int32_t> targetStack(kMemTempAlloc);
    int32_t s = node;
    for (uint32_t i = 0; i < count && s != -1; ++i, s = source.nextIndices[s])
    {
        const int32_t t = targetNodes[i];
        CopyNode(source, s, target, t, mask, fresh);
        const int32_t sourceParent = source.parentIndices[s];
        // Drops finished branches until the top of the stack is the parent of s. For A with
        // children B and D, and C below B, reaching D pops C and B and leaves A on top. Both
        // stacks move together, so the target parent is found at the same depth.
        while (!sourceStack.empty() && sourceStack.back() != sourceParent)
        {
            sourceStack.pop_back();
            targetStack.pop_back();
        }
        target.parentIndices[t] = (i == 0 || targetStack.empty()) ? -1 : targetStack.back();
        sourceStack.push_back(s);
        targetStack.push_back(t);
    }
}

struct ChangedMessageTarget
{
    Transform* transform;
    InstanceID transformID;
    int32_t flags;
};

// unregisteredBefore: the registry's unregister count when the targets were
// collected.
void DeliverChangedMessage(const ChangedMessageTarget& target, uint64_t unregisteredBefore)
{
    // Handlers may destroy or re-parent anything: once an object has left the
    // registry, every receiver is looked up again.
    Object* object = GetObjectUnregisterCount() == unregisteredBefore ? target.transform : FindObjectByInstanceID(target.transformID, true);
    // The lookup can come back empty, and the type is checked before the cast below.
    if (object == nullptr || !object->Is<Transform>())
        return;
    GameObject* gameObject = static_cast<Transform*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MessageData data;
    data.SetInt(target.flags, Messages::kOnTransformChanged.parameterType);
    gameObject->DispatchMessage(Messages::kOnTransformChanged, data);
}
}

Quaternionf NormalizeTransformRotation(const Quaternionf& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A zero or nearly zero quaternion has no direction to keep and becomes the identity. A NaN
    // fails this comparison too and ends up there as well.
    if (d > 1e-30f)
        return q / std::sqrt(d);
    return Quaternionf::Identity();
}

// --- creation and node bookkeeping ---

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity)
{
    if (capacity == 0)
        capacity = 1;
    TransformHierarchy* h = nullptr;
    GroupAllocator group;
    // Header and arrays are requested as one group, each array tied to the pointer field at the
    // given offset. That is why Destroy releases everything with a single FreeMemory on the
    // header.
    const int header = group.Add(reinterpret_cast<uintptr_t>(&h), -1, 1, sizeof(TransformHierarchy), alignof(TransformHierarchy));
    group.Add(offsetof(TransformHierarchy, localTransforms), header, capacity, sizeof(TransformTRS), 16);
    group.Add(offsetof(TransformHierarchy, parentIndices), header, capacity, sizeof(int32_t), alignof(int32_t));
    group.Add(offsetof(TransformHierarchy, deepChildCount), header, capacity, sizeof(uint32_t), alignof(uint32_t));
    // One bit per node, rounded up to whole words: 32 nodes need 1 word, 33 need 2.
    group.Add(offsetof(TransformHierarchy, wantsChangedMessage), header, (capacity + 31) / 32, sizeof(uint32_t), alignof(uint32_t));
    group.Add(offsetof(TransformHierarchy, transforms), header, capacity, sizeof(Transform*), alignof(Transform*));
    group.Add(offsetof(TransformHierarchy, pendingChangeFlags), header, capacity, sizeof(uint8_t), alignof(uint8_t));
    group.Add(offsetof(TransformHierarchy, scaleTypes), header, capacity, sizeof(uint32_t), alignof(uint32_t));
    group.Add(offsetof(TransformHierarchy, systemChanged), header, capacity, sizeof(uint32_t), alignof(uint32_t));
    group.Add(offsetof(TransformHierarchy, systemInterested), header, capacity, sizeof(uint32_t), alignof(uint32_t));
    group.Add(offsetof(TransformHierarchy, nextIndices), header, capacity, sizeof(int32_t), alignof(int32_t));
    group.Add(offsetof(TransformHierarchy, prevIndices), header, capacity, sizeof(int32_t), alignof(int32_t));
    if (group.Commit(kMemDefault) == nullptr || h == nullptr)
        return nullptr;

    h->capacity = capacity;
    // Chains all nodes into the free list in index order, an order TakeFirstNodes depends on.
    // Poses are not set here; CopyNode writes them when a node is filled.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->prevIndices[i] = int32_t(i) - 1;
        h->nextIndices[i] = int32_t(i) + 1;
        h->parentIndices[i] = -1;
        h->deepChildCount[i] = 0;
        h->transforms[i] = nullptr;
        h->pendingChangeFlags[i] = 0;
        h->scaleTypes[i] = kNoScaleTransform;
        h->systemChanged[i] = 0;
        h->systemInterested[i] = 0;
    }
    std::memset(h->wantsChangedMessage, 0, ((capacity + 31) / 32) * sizeof(uint32_t));
    h->prevIndices[0] = -1;
    // The loop left capacity as the last node's successor, which is out of range, so the chain is
    // closed here.
    h->nextIndices[capacity - 1] = -1;
    h->firstFree = 0;
    // QueueChangedHierarchy skips a hierarchy whose index is not -1, so a new one has to start
    // with that value.
    h->changedListIndex = -1;
    h->combinedSystemChanged = 0;
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    // These are copies taken at creation: a system registered later does not appear in them by
    // itself. Without a dispatch they are 0.
    h->interestKind0 = dispatch != nullptr ? dispatch->GetInterest(kTransformChangePosition) : 0;
    h->interestKind1 = dispatch != nullptr ? dispatch->GetInterest(kTransformChangeRotation) : 0;
    h->interestKind2 = dispatch != nullptr ? dispatch->GetInterest(kTransformChangeScale) : 0;
    h->interestKind5 = dispatch != nullptr ? dispatch->GetInterest(kTransformChangeReserved) : 0;
    return h;
}

void TransformHierarchy::Destroy(TransformHierarchy* h)
{
    if (h == nullptr)
        return;
    // Has to happen before the memory is freed, or the dispatch would keep a dangling pointer. The
    // Transforms named by the nodes are not destroyed.
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->RemoveChangedHierarchy(*h);
    FreeMemory(h, kMemDefault);
}

// Takes nodes 0 to k - 1 and expects the free list to be in the order Create gave it. With
// capacity 8 and k = 3, firstFree becomes 3 and node 2 ends the taken chain; with k equal to the
// capacity, firstFree becomes -1.
void TransformHierarchy::TakeFirstNodes(TransformHierarchy& h, uint32_t k)
{
    if (k == 0 || k > h.capacity)
        return;
    h.firstFree = h.nextIndices[k - 1];
    if (h.firstFree != -1)
        h.prevIndices[h.firstFree] = -1;
    h.nextIndices[k - 1] = -1;
}

// Fills nodes 0 to count - 1 and leaves firstFree alone, so the caller takes them with
// TakeFirstNodes. That call must come first: this one ends the chain at node count - 1, and
// TakeFirstNodes would read that -1 as an empty free list.
void TransformHierarchy::CopySubtreeTo(const TransformHierarchy& source, int32_t node, TransformHierarchy& target, uint32_t mask, bool fresh)
{
    const uint32_t count = source.deepChildCount[node];
    if (count > target.capacity)
        return;
    dynamic_array<int32_t> nodes(kMemTempAlloc);
    if (!nodes.resize_initialized(count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        nodes[i] = int32_t(i);
        target.prevIndices[i] = int32_t(i) - 1;
        target.nextIndices[i] = i + 1 < count ? int32_t(i + 1) : -1;
    }
    CopySubtree(source, node, target, nodes.data(), count, mask, fresh);
}

// Places the copy in whatever nodes are free, so their indices need not be consecutive. On success
// first and last bound a chain that is not yet part of any tree: linking it, setting the root's
// parent and raising the ancestors' counts are left to the caller.
bool TransformHierarchy::CopySubtreeToFreeNodes(const TransformHierarchy& source, int32_t node, TransformHierarchy& target, int32_t& first,
                                                int32_t& last, uint32_t mask, bool fresh)
{
    const uint32_t count = source.deepChildCount[node];
    dynamic_array<int32_t> nodes(kMemTempAlloc);
    if (count == 0 || !nodes.resize_initialized(count))
        return false;
    int32_t n = target.firstFree;
    for (uint32_t i = 0; i < count; ++i, n = target.nextIndices[n])
    {
        if (n == -1)
            return false;  // not enough free nodes: nothing was taken
        nodes[i] = n;
    }
    // Nothing in target has been written before this point, which is what lets the early returns
    // leave the free list intact.
    target.firstFree = n;
    if (n != -1)
        target.prevIndices[n] = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        target.prevIndices[nodes[i]] = i == 0 ? -1 : nodes[i - 1];
        target.nextIndices[nodes[i]] = i + 1 < count ? nodes[i + 1] : -1;
    }
    CopySubtree(source, node, target, nodes.data(), count, mask, fresh);
    first = nodes[0];
    last = nodes[count - 1];
    return true;
}

// Points the subtree's Transforms at their new nodes and derives parentIndices from the Transform
// parents. Depth-first order matters: a father inside the subtree has been rebound before its
// children ask for its hierarchy and node index.
void TransformHierarchy::RebindTransforms(TransformHierarchy& h, int32_t first)
{
    const uint32_t count = h.deepChildCount[first];
    int32_t n = first;
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h.nextIndices[n])
    {
        Transform* transform = h.transforms[n];
        if (transform == nullptr)
            continue;
        transform->SetHierarchyInternal(&h, n);
        Transform* father = transform->GetParent();
        // Node 0 is the root of the hierarchy, and a father that lives in another hierarchy has no
        // index that would be valid here, so both cases store -1.
        if (n == 0 || father == nullptr || father->GetHierarchyInternal() != &h)
            h.parentIndices[n] = -1;
        else
            h.parentIndices[n] = father->GetNodeIndexInternal();
    }
}

// Works the opposite way to RebindTransforms: here parentIndices is the authority and the
// Transforms' parent and child links are rebuilt from it. sourceTransforms is indexed by the node
// in h, and nodeMap turns a source child into its node in h, or a negative value if it has none.
void TransformHierarchy::RebuildTransformLinks(TransformHierarchy& h, Transform* const* sourceTransforms, NodeMapFunction* nodeMap,
                                               void* userData, int32_t first)
{
    const uint32_t count = h.deepChildCount[first];
    int32_t n = first;
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h.nextIndices[n])
    {
        Transform* transform = h.transforms[n];
        if (transform == nullptr)
            continue;
        transform->SetHierarchyInternal(&h, n);
        const int32_t parent = h.parentIndices[n];
        transform->SetParentInternal(parent != -1 ? h.transforms[parent] : nullptr);
        dynamic_array<Transform*>& children = transform->GetChildrenInternal();
        children.clear();
        const Transform* source = sourceTransforms[n];
        if (source == nullptr)
            continue;
        // Walking the source's own list keeps the sibling order. Children without a mapped node,
        // or whose node has no Transform, are left out.
        for (const Transform* sourceChild : source->GetChildrenInternal())
        {
            const int32_t node = sourceChild != nullptr ? nodeMap(*sourceChild, userData) : -1;
            if (node >= 0 && uint32_t(node) < h.capacity && h.transforms[node] != nullptr)
                children.push_back(h.transforms[node]);
        }
    }
}

// Splices an already chained run into the depth-first order; parents and counts are not touched.
// To append a last child, after is the parent's last descendant. With 0, 1, 4 in the chain,
// putting 2, 3 after 1 gives 0, 1, 2, 3, 4.
void TransformHierarchy::LinkNodeRangeAfter(TransformHierarchy& h, int32_t after, int32_t first, int32_t last)
{
    const int32_t next = h.nextIndices[after];
    h.nextIndices[after] = first;
    h.prevIndices[first] = after;
    h.nextIndices[last] = next;
    if (next != -1)
        h.prevIndices[next] = last;
}

// Closes the gap around the run but keeps its inner links, so the run can be linked elsewhere or
// handed to FreeNodeRange as it is.
void TransformHierarchy::UnlinkNodeRange(TransformHierarchy& h, int32_t first, int32_t last)
{
    const int32_t prev = h.prevIndices[first];
    const int32_t next = h.nextIndices[last];
    if (prev != -1)
        h.nextIndices[prev] = next;
    if (next != -1)
        h.prevIndices[next] = prev;
    h.prevIndices[first] = -1;
    h.nextIndices[last] = -1;
}

// Expects a run that has been unlinked: the outer links of first and last are overwritten below
// without repairing their neighbours.
void TransformHierarchy::FreeNodeRange(TransformHierarchy& h, int32_t first, int32_t last)
{
    for (int32_t n = first; n != -1; n = h.nextIndices[n])
    {
        h.transforms[n] = nullptr;
        h.pendingChangeFlags[n] = 0;
        h.deepChildCount[n] = 0;
        h.parentIndices[n] = -1;
        h.SetWantsChangedMessage(n, false);
        if (n == last)
            break;
    }
    h.prevIndices[first] = -1;
    // The run goes to the front of the free list with its order kept, so it is reused first.
    // Freeing 4, 5 while firstFree is 7 gives 4, 5, 7.
    h.nextIndices[last] = h.firstFree;
    if (h.firstFree != -1)
        h.prevIndices[h.firstFree] = last;
    h.firstFree = first;
}

// Changes the count of node and of each ancestor. A count includes the node itself, so attaching a
// subtree of 3 under a leaf takes the leaf from 1 to 4; detaching passes a negative delta. It
// follows parentIndices, so the chain above node must be correct already.
void TransformHierarchy::AddToDeepChildCounts(TransformHierarchy& h, int32_t node, int32_t delta)
{
    for (int32_t n = node; n != -1; n = h.parentIndices[n])
        h.deepChildCount[n] = uint32_t(int32_t(h.deepChildCount[n]) + delta);
}

// Starts with node itself and filters mask by each node's own interest. combinedSystemChanged
// collects the same bits, so the dispatch can test one word instead of scanning nodes. Listing the
// hierarchy takes a separate QueueChangedHierarchy call.
void TransformHierarchy::MarkAncestorsChanged(TransformHierarchy& h, int32_t node, uint32_t mask)
{
    for (int32_t n = node; n != -1; n = h.parentIndices[n])
    {
        const uint32_t bits = mask & h.systemInterested[n];
        h.systemChanged[n] |= bits;
        h.combinedSystemChanged |= bits;
    }
}

// Same marking as MarkAncestorsChanged, but downwards over node and its descendants, using the
// depth-first chain instead of recursion.
void TransformHierarchy::MarkSubtreeChanged(TransformHierarchy& h, int32_t node, uint32_t mask)
{
    const uint32_t count = h.deepChildCount[node];
    int32_t n = node;
    for (uint32_t i = 0; i < count && n != -1; ++i, n = h.nextIndices[n])
    {
        const uint32_t bits = mask & h.systemInterested[n];
        h.systemChanged[n] |= bits;
        h.combinedSystemChanged |= bits;
    }
}

// Takes deepChildCount - 1 steps along the chain, so a leaf returns itself. The result is the end
// of the range expected by UnlinkNodeRange.
int32_t TransformHierarchy::GetLastDescendant(const TransformHierarchy& h, int32_t node)
{
    int32_t n = node;
    for (uint32_t i = 1; i < h.deepChildCount[node] && h.nextIndices[n] != -1; ++i)
        n = h.nextIndices[n];
    return n;
}

// --- change flags and messages ---

void TransformHierarchy::MarkChanged(TransformHierarchy& h, int32_t node, uint32_t flags)
{
    const uint32_t count = h.deepChildCount[node];
    // Bits outside the mask, such as kParentChanged, are not stored in the node; they reach
    // receivers through flags when the targets are collected.
    h.pendingChangeFlags[node] |= uint8_t(flags & kPendingFlagsMask);

    int32_t d = h.nextIndices[node];
    for (uint32_t i = 1; i < count && d != -1; ++i, d = h.nextIndices[d])
    {
        const uint8_t own = h.pendingChangeFlags[d];
        // The parent comes earlier in the chain, so its flags are already combined and pass down
        // level by level. If the root only rotated (0x02), a child without flags gets 0x02 | 0x01
        // | 0x10 = 0x13.
        uint8_t combined = uint8_t(own | h.pendingChangeFlags[h.parentIndices[d]] | kPositionChanged | kChangedByAncestor);
        // A descendant that had flags of its own did not change through an ancestor alone. With
        // own flag 0x08 below that same root it ends as 0x0B, not 0x1B.
        if (own != 0)
            combined = uint8_t(combined & ~kChangedByAncestor);
        h.pendingChangeFlags[d] = combined;
    }

    // Collect first and send afterwards, so that handlers see settled flags.
    constexpr size_t kStackTargets = 124;
    ChangedMessageTarget stackTargets[kStackTargets];
    dynamic_array<ChangedMessageTarget> heapTargets(kMemTempAlloc);
    ChangedMessageTarget* targets = stackTargets;
    // count is an upper bound for the receivers. If the larger array cannot be allocated, the
    // stack array stays in use and collection stops at 124 targets.
    if (count > kStackTargets && heapTargets.resize_initialized(count))
        targets = heapTargets.data();
    const size_t targetCapacity = targets == stackTargets ? kStackTargets : count;
    size_t targetCount = 0;

    d = node;
    for (uint32_t i = 0; i < count && d != -1; ++i, d = h.nextIndices[d])
    {
        // The unmasked flags are merged in here. For flags 0x42 the root stores 0x02, a plain
        // child holds 0x13, and the child's message carries 0x42 | 0x13 = 0x53.
        if (h.WantsChangedMessage(d) && h.transforms[d] != nullptr && targetCount < targetCapacity)
            targets[targetCount++] = ChangedMessageTarget{h.transforms[d], h.transforms[d]->GetInstanceID(), int32_t(flags | h.pendingChangeFlags[d])};
        h.pendingChangeFlags[d] = 0;
    }
    // Read before the first handler runs, so a later difference shows that some object has since
    // left the registry. From here on only the collected targets are used, not h, because a
    // handler may destroy the hierarchy.
    const uint64_t unregistered = GetObjectUnregisterCount();
    for (size_t i = 0; i < targetCount; ++i)
        DeliverChangedMessage(targets[i], unregistered);
}

// Shortcut for subtrees with no receiver. On true the pending flags are cleared, as MarkChanged
// would leave them; on false nothing has been modified and the caller still has to run
// MarkChanged.
bool TransformHierarchy::MarkChangedUnobserved(TransformHierarchy& h, int32_t node)
{
    const uint32_t count = h.deepChildCount[node];
    int32_t d = node;
    for (uint32_t i = 0; i < count && d != -1; ++i, d = h.nextIndices[d])
        if (h.WantsChangedMessage(d) && h.transforms[d] != nullptr)
            return false;
    // MarkChanged's flags would reach only messages: none are due.
    d = node;
    for (uint32_t i = 0; i < count && d != -1; ++i, d = h.nextIndices[d])
        h.pendingChangeFlags[d] = 0;
    return true;
}

// --- scale types ---

TransformScaleType TransformHierarchy::CalculateScaleType(const Vector3f& s)
{
    // An odd number of negative components mirrors the node, and that result wins over the
    // uniformity tests: (-2, -2, -2) is odd negative. Two negatives amount to a rotation, so (-1,
    // -1, 1) goes on and ends as non-uniform.
    const int negatives = int(std::signbit(s.x)) + int(std::signbit(s.y)) + int(std::signbit(s.z));
    if ((negatives & 1) != 0)
        return kOddNegativeScaleTransform;
    constexpr float kTolerance = 1e-4f;
    // All three pairs are compared because closeness does not carry over: 1.0, 1.00008 and 1.00016
    // are neighbours within the tolerance, yet the first and last are not.
    const bool uniform = std::fabs(s.x - s.y) <= kTolerance && std::fabs(s.y - s.z) <= kTolerance && std::fabs(s.z - s.x) <= kTolerance;
    if (!uniform)
        return kNonUniformScaleTransform;
    if (std::fabs(s.x - 1.0f) > kTolerance && std::fabs(s.y - 1.0f) > kTolerance && std::fabs(s.z - 1.0f) > kTolerance)
        return kUniformScaleTransform;
    return kNoScaleTransform;
}

void TransformHierarchy::UpdateScaleType(TransformHierarchy& h, int32_t node)
{
    h.scaleTypes[node] = CalculateScaleType(h.localTransforms[node].s);
}

// Combines the stored types of node and its ancestors, so UpdateScaleType must have run after a
// scale was changed.
TransformScaleType TransformHierarchy::GetWorldScaleType(const TransformHierarchy& h, int32_t node)
{
    uint32_t type = h.scaleTypes[node];
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
    {
        const uint32_t t = h.scaleTypes[a];
        // The low two bits accumulate, while the mirror bit toggles: a mirrored node under a
        // mirrored parent comes out unmirrored.
        type = (type | (t & 3u)) ^ (t & kMirrorScaleBit);
    }
    // When both low bits were gathered along the way, the higher one takes precedence, so 3
    // becomes 2.
    if ((type & 2u) != 0)
        type &= ~1u;
    return TransformScaleType(type);
}

// --- pose walks ---

Vector3f TransformHierarchy::TransformPoint(const TransformHierarchy& h, int32_t node, const Vector3f& point)
{
    // Applies node's own pose first, then each ancestor's. A node of -1 returns the point
    // unchanged.
    Vector3f p = point;
    for (int32_t a = node; a != -1; a = h.parentIndices[a])
        p = LocalToParentPoint(h.localTransforms[a], p);
    return p;
}

Vector3f TransformHierarchy::GetWorldPosition(const TransformHierarchy& h, int32_t node)
{
    // The node's translation is already in its parent's space, so the walk starts at the parent,
    // and the node's own rotation and scale play no part.
    const int32_t parent = h.parentIndices[node];
    const Vector3f& t = h.localTransforms[node].t;
    return parent == -1 ? t : TransformPoint(h, parent, t);
}

Quaternionf TransformHierarchy::GetWorldRotation(const TransformHierarchy& h, int32_t node)
{
    Quaternionf q = h.localTransforms[node].q;
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        // The flip uses the scale of the ancestor, not of the rotated node, and comes before the
        // ancestor's rotation because scale is applied before rotation in LocalToParentPoint.
        q = MultiplyQuaternions(trs.q, FlipRotation(q, trs.s));
    }
    return q;
}

// Gives the results of GetWorldPosition and GetWorldRotation with one climb instead of two.
void TransformHierarchy::GetWorldPositionAndRotation(const TransformHierarchy& h, int32_t node, Vector3f& position, Quaternionf& rotation)
{
    Vector3f p = h.localTransforms[node].t;
    Quaternionf q = h.localTransforms[node].q;
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        p = LocalToParentPoint(trs, p);
        q = MultiplyQuaternions(trs.q, FlipRotation(q, trs.s));
    }
    position = p;
    rotation = q;
}

// Takes over only the signs of the ancestors' scales, so the length is kept, and ignores node's
// own scale. Under a parent with scale (-1, 1, 1) and no rotations, (1, 0, 0) becomes (-1, 0, 0),
// although GetWorldRotation is the identity there.
Vector3f TransformHierarchy::TransformDirection(const TransformHierarchy& h, int32_t node, const Vector3f& direction)
{
    Vector3f d = RotateVectorByQuat(h.localTransforms[node].q, direction);
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTransforms[a];
        d = Vector3f(d.x * SignOf(trs.s.x), d.y * SignOf(trs.s.y), d.z * SignOf(trs.s.z));
        d = RotateVectorByQuat(trs.q, d);
    }
    return d;
}

Vector3f TransformHierarchy::InverseTransformPoint(const TransformHierarchy& h, int32_t node, const Vector3f& point)
{
    if (node == -1)
        return point;
    // Parent links lead upwards, but the root's pose has to be undone first, so the path is
    // collected and walked backwards.
    const AncestorChain chain(h, node);
    Vector3f p = point;
    for (size_t i = chain.size(); i-- > 0;)
        p = ParentToLocalPoint(h.localTransforms[chain[i]], p);
    return p;
}

// Inverse of GetWorldRotation for the same node: it returns the rotation relative to node,
// mirroring included.
Quaternionf TransformHierarchy::InverseTransformRotation(const TransformHierarchy& h, int32_t node, const Quaternionf& rotation)
{
    if (node == -1)
        return rotation;
    const AncestorChain chain(h, node);
    Quaternionf q = rotation;
    for (size_t i = chain.size(); i-- > 0;)
        q = ParentToLocalRotation(h.localTransforms[chain[i]], q);
    return q;
}

// Converts both values in place into the space of parent, which is what a child of parent stores
// as its local pose. With parent -1, world and local space coincide and nothing changes.
void TransformHierarchy::WorldToLocalPositionAndRotation(const TransformHierarchy& h, int32_t parent, Vector3f& position, Quaternionf& rotation)
{
    if (parent == -1)
        return;
    const AncestorChain chain(h, parent);
    for (size_t i = chain.size(); i-- > 0;)
    {
        const TransformTRS& trs = h.localTransforms[chain[i]];
        position = ParentToLocalPoint(trs, position);
        rotation = ParentToLocalRotation(trs, rotation);
    }
}

void TransformHierarchy::CalculateLocalToWorldMatrix(const TransformHierarchy& h, int32_t node, Matrix4x4f& out)
{
    NodeMatrix(h.localTransforms[node], out);
    Matrix4x4f parentMatrix;
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
    {
        NodeMatrix(h.localTransforms[a], parentMatrix);
        // The ancestor goes on the left so that it acts after everything below it; out is both
        // operand and result. Unlike the rotation walk, the product keeps the skew caused by
        // non-uniform scale above a rotated node.
        MultiplyMatrices3x4(parentMatrix, out, out);
    }
}

void TransformHierarchy::CalculateWorldToLocalMatrix(const TransformHierarchy& h, int32_t node, Matrix4x4f& out)
{
    NodeInverseMatrix(h.localTransforms[node], out);
    Matrix4x4f inverse;
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
    {
        NodeInverseMatrix(h.localTransforms[a], inverse);
        // Each ancestor's inverse goes on the right, since a world point must meet the root's
        // inverse first. Grouping does not matter for matrix products, so this can climb from the
        // node without an AncestorChain.
        MultiplyMatrices3x4(out, inverse, out);
    }
}

// Removes the world rotation from the local-to-world matrix; what is left is scale plus any skew
// off the diagonal. For a node turned 90 degrees about z under a parent scaled (2, 1, 1) the
// result is diagonal (1, 2, 1), because the node's y axis lies along the parent's x.
void TransformHierarchy::GetWorldScaleMatrix(const TransformHierarchy& h, int32_t node, Matrix3x3f& out)
{
    Matrix4x4f localToWorld;
    CalculateLocalToWorldMatrix(h, node, localToWorld);
    QuaternionToMatrix3x3(GetWorldRotation(h, node), out);
    // The transpose of a rotation matrix is its inverse, so no general inversion is needed.
    out.Transpose();
    out *= Matrix3x3f(localToWorld);
}
