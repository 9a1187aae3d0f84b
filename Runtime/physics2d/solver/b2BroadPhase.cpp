#include "Runtime/physics2d/solver/b2BroadPhase.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Sorts the keys in ascending order: a radix sort, a byte per pass, over
// only the bytes in which the keys differ (pair keys of small proxy ids
// differ in few), and a comparison sort for the few keys where that is faster.
void SortPairKeys(uint64_t* keys, size_t count)
{
    constexpr size_t kRadixFrom = 128;
    if (count < kRadixFrom)
    {
        std::sort(keys, keys + count);
        return;
    }

    uint64_t all = ~uint64_t(0), any = 0;
    for (size_t i = 0; i < count; ++i)
    {
        all &= keys[i];
        any |= keys[i];
    }
    const uint64_t differing = all ^ any;

    uint64_t* scratch = b2AllocArray<uint64_t>(count);
    uint64_t* from = keys;
    uint64_t* to = scratch;
    for (int32_t shift = 0; shift < 64; shift += 8)
    {
        if (((differing >> shift) & 0xffu) == 0)
            continue;
        size_t offsets[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++offsets[(from[i] >> shift) & 0xffu];
        size_t sum = 0;
        for (size_t& offset : offsets)
        {
            const size_t bucket = offset;
            offset = sum;
            sum += bucket;
        }
        for (size_t i = 0; i < count; ++i)
            to[offsets[(from[i] >> shift) & 0xffu]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys)
        std::memcpy(keys, from, count * sizeof(uint64_t));
    b2Free(scratch);
}
}

b2BroadPhase::b2BroadPhase()
    : m_proxyCount(0)
    , m_moveBuffer(nullptr)
    , m_moveCapacity(16)
    , m_moveCount(0)
    , m_pairBuffer(nullptr)
    , m_pairCapacity(16)
    , m_pairCount(0)
    , m_pairBudget(0)
    , m_pairsExamined(0)
{
    m_pairBuffer = b2AllocArray<uint64_t>(m_pairCapacity);
    m_moveBuffer = b2AllocArray<int32_t>(m_moveCapacity);
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32_t b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData, uintptr_t pairGroup)
{
    const int32_t proxyId = m_tree.CreateProxy(aabb, userData, pairGroup);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32_t proxyId)
{
    // Its entry in the move buffer stays, passed over by its clear mark:
    // looking for it would make a heap of moved proxies cost the square of
    // its size to take apart.
    m_tree.SetMoved(proxyId, false);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int32_t proxyId)
{
    BufferMove(proxyId);
}

bool b2BroadPhase::TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const
{
    return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
}

void b2BroadPhase::BufferMove(int32_t proxyId)
{
    // A proxy already buffered is queried once, with its box as it is then.
    if (m_tree.WasMoved(proxyId))
        return;
    if (m_moveCount == m_moveCapacity)
        m_moveBuffer = b2GrowArray(m_moveBuffer, m_moveCount, &m_moveCapacity);
    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
    m_tree.SetMoved(proxyId, true);
}

void b2BroadPhase::DropDestroyedMoves()
{
    // So that the queries meet only live proxies. A proxy destroyed and a new
    // one made under its id leave two entries of that id: its pairs are found
    // twice and reported once.
    size_t kept = 0;
    for (size_t i = 0; i < m_moveCount; ++i)
    {
        if (m_tree.WasMoved(m_moveBuffer[i]))
            m_moveBuffer[kept++] = m_moveBuffer[i];
    }
    m_moveCount = kept;
}

bool b2BroadPhase::CollectPairs()
{
    DropDestroyedMoves();
    m_pairCount = 0;
    const size_t queried = m_tree.QueryProxies(this, m_moveBuffer, m_moveCount);

    // Sorting by the proxy ids puts copies of a pair side by side and keeps
    // the order independent of addresses.
    SortPairKeys(m_pairBuffer, m_pairCount);

    // The marks stay set until every query is done: they decide which of two
    // moved proxies keeps their pair. A proxy left over that was also
    // buffered earlier (a destroyed proxy's id made anew) was queried
    // through that entry and leaves with its mark.
    for (size_t i = 0; i < queried; ++i)
        m_tree.SetMoved(m_moveBuffer[i], false);
    size_t kept = 0;
    for (size_t i = queried; i < m_moveCount; ++i)
    {
        if (m_tree.WasMoved(m_moveBuffer[i]))
            m_moveBuffer[kept++] = m_moveBuffer[i];
    }
    m_moveCount = kept;
    return kept != 0;
}

void b2BroadPhase::DropMoves()
{
    for (size_t i = 0; i < m_moveCount; ++i)
        m_tree.SetMoved(m_moveBuffer[i], false);
    m_moveCount = 0;
}
