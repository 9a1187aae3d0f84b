#pragma once
// One tree proxy per fixture child, a buffer of the proxies that moved since
// the last pair discovery, and the discovery itself: every proxy pair whose
// fat boxes overlap and of which at least one moved, reported once.
#include <cstddef>
#include <cstdint>

#include "Runtime/physics2d/solver/b2DynamicTree.h"

class b2BroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    b2BroadPhase();
    ~b2BroadPhase();
    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    // The new proxy counts as moved. Proxies of one pair group never pair,
    // nor two whose groups have the low bit set (a body's proxies, and those
    // of static bodies); group 0 pairs with every proxy.
    int32_t CreateProxy(const b2AABB& aabb, void* userData, uintptr_t pairGroup = 0);
    void DestroyProxy(int32_t proxyId);
    void MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    // Buffers the proxy so its pairs are examined again (after a filter change).
    void TouchProxy(int32_t proxyId);
    void SetPairGroup(int32_t proxyId, uintptr_t pairGroup) { m_tree.SetPairGroup(proxyId, pairGroup); }

    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const;
    int32_t GetProxyCount() const { return m_proxyCount; }
    int32_t GetTreeHeight() const { return m_tree.GetHeight(); }
    size_t GetMoveCount() const { return m_moveCount; }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // callback->AddPair(userDataA, userDataB) once for each new candidate
    // pair, in ascending order of (proxyIdA, proxyIdB). The moved proxies are
    // queried while pairBudget lasts: every leaf a query meets is a pair
    // examined and spends one, whether it is kept or passed over (itself,
    // its own group, a pair the other proxy's query reports); a query once
    // started is finished, so a call may overspend by what the last queries
    // meet, and pairBudget ends at 0. The moved proxies left stay buffered
    // for a later call. Nothing is queried while
    // !callback->HasRoomForContacts() (no pair could make a contact); pairs
    // gathered are handed on only while it holds. Answers whether the budget
    // ran out with moved proxies left.
    template<typename T>
    bool UpdatePairs(T* callback, size_t& pairBudget);
    // Empties the move buffer without examining a pair.
    void DropMoves();
    // The pairs the last UpdatePairs examined.
    size_t GetPairsExamined() const { return m_pairsExamined; }

    template<typename T>
    void Query(T* callback, const b2AABB& aabb) const
    {
        m_tree.Query(callback, aabb);
    }

    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    // The tree's callbacks while pairs are collected: inline, as the queries
    // report every leaf they meet through them.
    void QueryPairCallback(int32_t queryProxyId, int32_t proxyId);
    // Whether the queries may start the next moved proxy's: not once the budget is spent.
    bool StartsQuery() const { return m_pairsExamined < m_pairBudget; }

private:
    void BufferMove(int32_t proxyId);
    // Takes the entries of proxies destroyed since they moved out of the buffer.
    void DropDestroyedMoves();
    // Gathers and sorts the pairs of the moved proxies within the budget;
    // clears the marks of those queried and keeps the others buffered.
    // Answers whether any are left.
    bool CollectPairs();

    b2DynamicTree m_tree;
    int32_t m_proxyCount;

    // The proxies moved since the last pair discovery, each once; a proxy
    // destroyed meanwhile keeps its entry, known by its mark being clear.
    int32_t* m_moveBuffer;
    size_t m_moveCapacity;
    size_t m_moveCount;

    // Each pair as one key, the lower proxy id in the high half: sorting the
    // keys as numbers orders the pairs by (proxyIdA, proxyIdB).
    uint64_t* m_pairBuffer;
    size_t m_pairCapacity;
    size_t m_pairCount;
    size_t m_pairBudget;
    size_t m_pairsExamined;
};

inline void b2BroadPhase::QueryPairCallback(int32_t queryProxyId, int32_t proxyId)
{
    ++m_pairsExamined;
    // A proxy never pairs with itself.
    if (proxyId == queryProxyId)
        return;
    // Two moved proxies find each other twice: the pair is kept from the
    // query of the higher one only.
    if (proxyId > queryProxyId && m_tree.WasMoved(proxyId))
        return;
    // Pairs that could never make a contact are not stored and sorted: a
    // body's own proxies, and two static bodies' (colliders piled on the
    // ground body, or many pieces of one collider, meet each other often).
    const uintptr_t groupA = m_tree.GetPairGroup(queryProxyId);
    const uintptr_t groupB = m_tree.GetPairGroup(proxyId);
    if (groupA != 0 && groupB != 0 && (((groupA ^ groupB) & ~uintptr_t(1)) == 0 || (groupA & groupB & 1) != 0))
        return;

    if (m_pairCount == m_pairCapacity)
        m_pairBuffer = b2GrowArray(m_pairBuffer, m_pairCount, &m_pairCapacity);
    const uint32_t low = static_cast<uint32_t>(b2Min(proxyId, queryProxyId));
    const uint32_t high = static_cast<uint32_t>(b2Max(proxyId, queryProxyId));
    m_pairBuffer[m_pairCount] = uint64_t(low) << 32 | high;
    ++m_pairCount;
}

template<typename T>
bool b2BroadPhase::UpdatePairs(T* callback, size_t& pairBudget)
{
    m_pairsExamined = 0;
    if (m_moveCount == 0 || !callback->HasRoomForContacts())
        return false;
    if (pairBudget == 0)
        return true;
    m_pairBudget = pairBudget;
    const bool left = CollectPairs();
    pairBudget = m_pairsExamined < pairBudget ? pairBudget - m_pairsExamined : 0;

    size_t i = 0;
    while (i < m_pairCount && callback->HasRoomForContacts())
    {
        const uint64_t primaryPair = m_pairBuffer[i];
        callback->AddPair(m_tree.GetUserData(static_cast<int32_t>(primaryPair >> 32)),
                          m_tree.GetUserData(static_cast<int32_t>(primaryPair & 0xffffffffu)));
        ++i;

        // Skip the copies of this pair.
        while (i < m_pairCount && m_pairBuffer[i] == primaryPair)
            ++i;
    }
    return left;
}
