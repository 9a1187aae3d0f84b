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

    // The new proxy counts as moved.
    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    void MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    // Buffers the proxy so its pairs are examined again (after a filter change).
    void TouchProxy(int32_t proxyId);

    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const;
    int32_t GetProxyCount() const { return m_proxyCount; }
    int32_t GetTreeHeight() const { return m_tree.GetHeight(); }
    size_t GetMoveCount() const { return m_moveCount; }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // callback->AddPair(userDataA, userDataB) once for each new candidate
    // pair, in ascending order of (proxyIdA, proxyIdB) within each batch of at
    // most kPairBatch pairs (a pile of overlapping proxies makes a pair of
    // every two, far more than any world keeps); empties the move buffer.
    // Pairs are collected only while callback->WantsPairs(): once it says no
    // (a world whose contacts are full), the moved proxies left are not
    // queried, so the cost stays within what the callback can take.
    template<typename T>
    void UpdatePairs(T* callback);

    // The most pairs gathered before they are handed on: 4 MiB of keys.
    static constexpr size_t kPairBatch = size_t(1) << 19;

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
    // Whether the queries may start the next moved proxy's: not once a batch is full.
    bool StartsQuery() const { return m_pairCount < kPairBatch; }

private:
    void BufferMove(int32_t proxyId);
    // Takes the entries of proxies destroyed since they moved out of the buffer.
    void DropDestroyedMoves();
    // Gathers the pairs of the moved proxies from m_moveBuffer[from] on,
    // until a batch is full, and sorts them; answers where the next batch starts.
    size_t CollectPairs(size_t from);
    // Clears the moved marks and empties the move buffer.
    void EndPairs();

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
};

inline void b2BroadPhase::QueryPairCallback(int32_t queryProxyId, int32_t proxyId)
{
    // A proxy never pairs with itself.
    if (proxyId == queryProxyId)
        return;
    // Two moved proxies find each other twice: the pair is kept from the
    // query of the higher one only.
    if (proxyId > queryProxyId && m_tree.WasMoved(proxyId))
        return;

    if (m_pairCount == m_pairCapacity)
        m_pairBuffer = b2GrowArray(m_pairBuffer, m_pairCount, &m_pairCapacity);
    const uint32_t low = static_cast<uint32_t>(b2Min(proxyId, queryProxyId));
    const uint32_t high = static_cast<uint32_t>(b2Max(proxyId, queryProxyId));
    m_pairBuffer[m_pairCount] = uint64_t(low) << 32 | high;
    ++m_pairCount;
}

template<typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    DropDestroyedMoves();
    size_t next = 0;
    while (next < m_moveCount && callback->WantsPairs())
    {
        next = CollectPairs(next);
        size_t i = 0;
        while (i < m_pairCount && callback->WantsPairs())
        {
            const uint64_t primaryPair = m_pairBuffer[i];
            callback->AddPair(m_tree.GetUserData(static_cast<int32_t>(primaryPair >> 32)),
                              m_tree.GetUserData(static_cast<int32_t>(primaryPair & 0xffffffffu)));
            ++i;

            // Skip the copies of this pair.
            while (i < m_pairCount && m_pairBuffer[i] == primaryPair)
                ++i;
        }
    }
    EndPairs();
}
