#pragma once
// Registry of the systems that want to learn which transforms changed. Each
// system owns one bit; every change sets that bit on the affected nodes of a
// TransformHierarchy, and hierarchies that carry bits of a system other than
// the built-in one are listed once, so a system only visits what moved.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

struct TransformHierarchy;

enum TransformChangeKind
{
    kTransformChangePosition = 0,   // position, rotation or scale, and re-parenting
    kTransformChangeRotation = 1,   // rotation or scale, and re-parenting
    kTransformChangeScale = 2,      // scale, and re-parenting
    kTransformChangeCopied = 3,     // node copied into another hierarchy or node
    kTransformChangeChildren = 4,   // children changed (set on the node and its ancestors)
    kTransformChangeReserved = 5,
    kTransformChangeKindCount = 6
};

// Change flags recorded per node and carried by "OnTransformChanged".
enum TransformChangeFlags
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    kChangedByAncestor = 0x10,
    kParentChanged = 0x40,
    kChangedByLayoutOrLoad = 0x80,
    kChildOrderChanged = 0x100,
    // The bits a node can hold; the others only travel in the message data.
    kPendingFlagsMask = 0x1F
};

class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 32;

    // A dispatch with its built-in system (kinds 0, 1 and 2) registered.
    TransformChangeDispatch();
    ~TransformChangeDispatch() = default;
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // Made by the Transform class initialisation, gone at its cleanup.
    static void Create();
    static void Destroy();
    static TransformChangeDispatch* Get() { return s_Instance; }

    // kinds: bit j set for each TransformChangeKind j of interest. The system
    // index, or -1 (with an error) when all 32 bits are taken.
    int32_t RegisterSystem(uint32_t kinds);
    // Lists h once, and only when it carries bits of a non-built-in system.
    void QueueChangedHierarchy(TransformHierarchy& h);
    // Takes h out of the list (it is going away).
    void RemoveChangedHierarchy(TransformHierarchy& h);

    uint32_t GetInterest(int kind) const { return m_Interest[kind]; }
    uint32_t GetBuiltinSystemMask() const { return m_BuiltinSystemMask; }
    const dynamic_array<TransformHierarchy*>& GetChangedHierarchies() const { return m_ChangedHierarchies; }

private:
    dynamic_array<TransformHierarchy*> m_ChangedHierarchies;
    uint32_t m_Interest[kTransformChangeKindCount];
    uint32_t m_UsedSystems;
    uint32_t m_BuiltinSystemMask;

    static TransformChangeDispatch* s_Instance;
};

// Index of the process-wide dispatch's built-in system; -1 until it exists.
extern int32_t g_BuiltinTransformSystemIndex;
