#include "Runtime/core/utility/CollisionPlaneCache.h"

#include <cmath>
#include <cstring>

#include "Runtime/core/math/MurmurHash.h"

namespace
{
constexpr uint64_t kCellHashSeed = 0xDEADBEEF186726FEull;

// Positions far outside the int range (or NaN) would make the conversion
// undefined; they all share the edge cells instead.
int32_t CellCoordinate(float value)
{
    const float cell = std::floor(value);
    if (!(cell > -2147483648.0f))
        return INT32_MIN;
    if (cell >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(cell);
}

uint64_t DirectionBucket(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x < 0.0f ? 1 : 0;
    if (ay >= az)
        return d.y < 0.0f ? 3 : 2;
    return d.z < 0.0f ? 5 : 4;
}
} // namespace

// The map stays at most half full, as the particle module's lookups expect
// short probe chains; std::unordered_map needs no reserved marker keys, so
// every cell key can be stored.
CollisionPlaneCache::CollisionPlaneCache()
{
    m_Entries.max_load_factor(0.5f);
    m_Entries.reserve(16);
}

uint64_t CollisionPlaneCache::Key(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    const int32_t cell[3] = {
        CellCoordinate(position.x / cellSize),
        CellCoordinate(position.y / (4.0f * cellSize)),
        CellCoordinate(position.z / cellSize),
    };
    unsigned char bytes[sizeof(cell)];
    std::memcpy(bytes, cell, sizeof(cell));
    return MurmurHash64A(bytes, static_cast<int>(sizeof(bytes)), kCellHashSeed) ^ DirectionBucket(direction);
}

bool CollisionPlaneCache::Store(const Vector3f& position, const Vector3f& direction, const Vector3f& a, const Vector3f& b, int32_t i, int32_t j, float cellSize)
{
    m_Entries[Key(position, direction, cellSize)] = Entry{a, b, i, j};
    return true;
}

bool CollisionPlaneCache::Find(const Vector3f& position, const Vector3f& direction, float cellSize, Vector3f& a, Vector3f& b, int32_t& i, int32_t& j) const
{
    const auto found = m_Entries.find(Key(position, direction, cellSize));
    if (found == m_Entries.end())
        return false;
    a = found->second.a;
    b = found->second.b;
    i = found->second.i;
    j = found->second.j;
    return true;
}
