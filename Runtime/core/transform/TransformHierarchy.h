#pragma once
// The flat store of one transform tree: a single block with one array per
// node attribute. Node 0 is the root; used nodes form one chain in
// depth-first pre-order through nextIndices/prevIndices, free nodes a second
// chain headed by firstFree. Pose queries walk parentIndices to node 0 and
// cache nothing. Main thread only.
#include <cstdint>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"

class Transform;
class Matrix3x3f;
class Matrix4x4f;

// Local pose of one node as three four-float vectors (the fourth float of
// translation and scale is unused).
struct alignas(16) TransformTRS
{
    Vector3f t;
    float tPadding;
    Quaternionf q;
    Vector3f s;
    float sPadding;
};

enum TransformScaleType : uint32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 6,
    kMirrorScaleBit = 4
};

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree;
    TransformTRS* localTransforms;
    int32_t* parentIndices;
    uint32_t* deepChildCount;
    uint32_t* wantsChangedMessage;  // one bit per node
    Transform** transforms;
    uint8_t* pendingChangeFlags;
    int32_t changedListIndex;
    uint32_t combinedSystemChanged;
    uint32_t interestKind0;
    uint32_t interestKind1;
    uint32_t interestKind2;
    uint32_t interestKind5;
    uint32_t* systemChanged;
    uint32_t* systemInterested;
    uint32_t* scaleTypes;
    int32_t* nextIndices;
    int32_t* prevIndices;

    bool WantsChangedMessage(int32_t node) const { return (wantsChangedMessage[node >> 5] & (1u << (node & 31))) != 0; }
    void SetWantsChangedMessage(int32_t node, bool wants)
    {
        const uint32_t bit = 1u << (node & 31);
        if (wants)
            wantsChangedMessage[node >> 5] |= bit;
        else
            wantsChangedMessage[node >> 5] &= ~bit;
    }
    uint32_t UsedNodeCount() const { return deepChildCount[0]; }

    // --- creation and node bookkeeping ---
    // All nodes free. Null when out of memory.
    static TransformHierarchy* Create(uint32_t capacity);
    // Leaves the dispatch's changed list and frees the block.
    static void Destroy(TransformHierarchy* h);
    // Takes the first k nodes of a fresh hierarchy (0 .. k-1) as used.
    static void TakeFirstNodes(TransformHierarchy& h, uint32_t k);
    // Copies the subtree of node into target nodes 0, 1, 2 ... (depth-first).
    static void CopySubtreeTo(const TransformHierarchy& source, int32_t node, TransformHierarchy& target, uint32_t mask, bool fresh);
    // Copies the subtree into nodes of target's free chain; first and last
    // are the first and last node used, chained in depth-first order.
    static bool CopySubtreeToFreeNodes(const TransformHierarchy& source, int32_t node, TransformHierarchy& target, int32_t& first,
                                       int32_t& last, uint32_t mask, bool fresh);
    // For the subtree at first: each node's transform points at (h, node);
    // parentIndices are recomputed from the transforms' fathers.
    static void RebindTransforms(TransformHierarchy& h, int32_t first);
    // Cloning: for each node of the subtree at first, binds its transform to
    // (h, node), sets its father from parentIndices and rebuilds its children
    // from the children of sourceTransforms[node] mapped through nodeMap.
    typedef int32_t NodeMapFunction(const Transform& source, void* userData);  // -1: not copied
    static void RebuildTransformLinks(TransformHierarchy& h, Transform* const* sourceTransforms, NodeMapFunction* nodeMap, void* userData,
                                      int32_t first);
    static void LinkNodeRangeAfter(TransformHierarchy& h, int32_t after, int32_t first, int32_t last);
    static void UnlinkNodeRange(TransformHierarchy& h, int32_t first, int32_t last);
    // Puts the run first..last (already unlinked) at the head of the free chain.
    static void FreeNodeRange(TransformHierarchy& h, int32_t first, int32_t last);
    static void AddToDeepChildCounts(TransformHierarchy& h, int32_t node, int32_t delta);
    static void MarkAncestorsChanged(TransformHierarchy& h, int32_t node, uint32_t mask);
    // Marks every node of node's subtree: systemChanged |= mask & systemInterested.
    static void MarkSubtreeChanged(TransformHierarchy& h, int32_t node, uint32_t mask);
    // The last node of node's subtree along the chain.
    static int32_t GetLastDescendant(const TransformHierarchy& h, int32_t node);

    // --- change flags and messages ---
    // Records flags on the subtree and delivers "OnTransformChanged".
    static void MarkChanged(TransformHierarchy& h, int32_t node, uint32_t flags);
    // All MarkChanged does when no node of the subtree wants the message:
    // the subtree's pending flags end cleared. It touches h alone, so a job
    // that owns the hierarchy may run it. False, with nothing done, when a
    // node wants the message: MarkChanged delivers it on the main thread.
    static bool MarkChangedUnobserved(TransformHierarchy& h, int32_t node);

    // --- scale types ---
    static TransformScaleType CalculateScaleType(const Vector3f& scale);
    static void UpdateScaleType(TransformHierarchy& h, int32_t node);
    static TransformScaleType GetWorldScaleType(const TransformHierarchy& h, int32_t node);

    // --- pose walks ---
    static Vector3f GetWorldPosition(const TransformHierarchy& h, int32_t node);
    static Quaternionf GetWorldRotation(const TransformHierarchy& h, int32_t node);
    static void GetWorldPositionAndRotation(const TransformHierarchy& h, int32_t node, Vector3f& position, Quaternionf& rotation);
    // p given in node's local space, returned in world space.
    static Vector3f TransformPoint(const TransformHierarchy& h, int32_t node, const Vector3f& p);
    static Vector3f TransformDirection(const TransformHierarchy& h, int32_t node, const Vector3f& d);
    // p given in world space, returned in node's local space (-1: unchanged).
    static Vector3f InverseTransformPoint(const TransformHierarchy& h, int32_t node, const Vector3f& p);
    // q given in world space, returned relative to node (-1: unchanged).
    static Quaternionf InverseTransformRotation(const TransformHierarchy& h, int32_t node, const Quaternionf& q);
    // World position and rotation into parent's local space in one walk.
    static void WorldToLocalPositionAndRotation(const TransformHierarchy& h, int32_t parent, Vector3f& position, Quaternionf& rotation);
    static void CalculateLocalToWorldMatrix(const TransformHierarchy& h, int32_t node, Matrix4x4f& out);
    static void CalculateWorldToLocalMatrix(const TransformHierarchy& h, int32_t node, Matrix4x4f& out);
    static void GetWorldScaleMatrix(const TransformHierarchy& h, int32_t node, Matrix3x3f& out);
};

// What code that works on the arrays directly holds: valid until the next
// change of the tree.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    int32_t index;
};

// Unit quaternion of q; (0, 0, 0, 1) for a degenerate one.
Quaternionf NormalizeTransformRotation(const Quaternionf& q);
