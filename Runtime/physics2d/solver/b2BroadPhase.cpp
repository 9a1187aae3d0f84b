#include "Runtime/physics2d/solver/b2BroadPhase.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Doubles a buffer of count used entries through the solver's heap.
template<typename T>
T* GrowBuffer(T* buffer, int32_t count, int32_t* capacity)
{
    *capacity *= 2;
    T* grown = static_cast<T*>(b2Alloc(*capacity * static_cast<int32_t>(sizeof(T))));
    std::memcpy(static_cast<void*>(grown), buffer, static_cast<size_t>(count) * sizeof(T));
    b2Free(buffer);
    return grown;
}

// Sorts the keys in ascending order: a radix sort, a byte per pass, over
// only the bytes in which the keys differ (pair keys of small proxy ids
// differ in few), and a comparison sort for the few keys where that is faster.
void SortPairKeys(uint64_t* keys, int32_t count)
{
    constexpr int32_t kRadixFrom = 128;
    if (count < kRadixFrom)
    {
        std::sort(keys, keys + count);
        return;
    }

    uint64_t all = ~uint64_t(0), any = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        all &= keys[i];
        any |= keys[i];
    }
    const uint64_t differing = all ^ any;

    uint64_t* scratch = static_cast<uint64_t*>(b2Alloc(count * static_cast<int32_t>(sizeof(uint64_t))));
    uint64_t* from = keys;
    uint64_t* to = scratch;
    for (int32_t shift = 0; shift < 64; shift += 8)
    {
        if (((differing >> shift) & 0xffu) == 0)
            continue;
        int32_t offsets[256] = {};
        for (int32_t i = 0; i < count; ++i)
            ++offsets[(from[i] >> shift) & 0xffu];
        int32_t sum = 0;
        for (int32_t& offset : offsets)
        {
            const int32_t bucket = offset;
            offset = sum;
            sum += bucket;
        }
        for (int32_t i = 0; i < count; ++i)
            to[offsets[(from[i] >> shift) & 0xffu]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys)
        std::memcpy(keys, from, static_cast<size_t>(count) * sizeof(uint64_t));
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
{
    m_pairBuffer = static_cast<uint64_t*>(b2Alloc(m_pairCapacity * static_cast<int32_t>(sizeof(uint64_t))));
    m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * static_cast<int32_t>(sizeof(int32_t))));
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32_t b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int32_t proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32_t proxyId)
{
    UnBufferMove(proxyId);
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
    if (m_moveCount == m_moveCapacity)
        m_moveBuffer = GrowBuffer(m_moveBuffer, m_moveCount, &m_moveCapacity);
    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
    m_tree.SetMoved(proxyId, true);
}

void b2BroadPhase::UnBufferMove(int32_t proxyId)
{
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
    m_tree.SetMoved(proxyId, false);
}

void b2BroadPhase::GrowPairBuffer()
{
    m_pairBuffer = GrowBuffer(m_pairBuffer, m_pairCount, &m_pairCapacity);
}

int32_t b2BroadPhase::CollectPairs()
{
    m_pairCount = 0;
    m_tree.QueryProxies(this, m_moveBuffer, m_moveCount);
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        if (m_moveBuffer[i] != e_nullProxy)
            m_tree.SetMoved(m_moveBuffer[i], false);
    }
    m_moveCount = 0;

    // Sorting by the proxy ids puts copies of a pair side by side and keeps
    // the order independent of addresses.
    SortPairKeys(m_pairBuffer, m_pairCount);
    return m_pairCount;
}
