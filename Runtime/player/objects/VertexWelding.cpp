#include "Runtime/player/objects/VertexWelding.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"

namespace
{
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t BucketOf(const Vector3f& p, uint32_t mask)
{
    uint32_t h = Bits(p.x) + 11u * Bits(p.y) - 17u * Bits(p.z);
    h &= 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = positions.size();
    if (count > kMaximumWeldedVertices)
    {
        ErrorString(Format("Cannot weld a mesh of %u vertices: at most %u can be addressed by its 16-bit indices.", unsigned(count),
                           kMaximumWeldedVertices));
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= count)
        {
            ErrorString(Format("Cannot weld a mesh whose index %u names vertex %u of %u.", unsigned(i), unsigned(indices[i]), unsigned(count)));
            return false;
        }
    }
    const uint32_t n = static_cast<uint32_t>(count);
    uint32_t spread = n - 1;
    spread |= spread >> 1;
    spread |= spread >> 2;
    spread |= spread >> 4;
    spread |= spread >> 8;
    spread |= spread >> 16;
    const uint32_t buckets = spread + 1;  // 1 for an empty array
    const uint32_t mask = buckets - 1;

    int32_t* table = static_cast<int32_t*>(NORVA_MALLOC_NULL(kMemNewDelete, (size_t(buckets) + n) * sizeof(int32_t)));
    if (table == nullptr || !remap.resize_uninitialized(n))
    {
        NORVA_FREE(kMemNewDelete, table);
        return false;
    }
    int32_t* heads = table;
    int32_t* links = table + buckets;
    std::memset(heads, 0xFF, size_t(buckets) * sizeof(int32_t));

    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector3f p = positions[i];
        const uint32_t bucket = BucketOf(p, mask);
        int32_t k = heads[bucket];
        for (; k != -1; k = links[k])
        {
            const Vector3f& q = positions[size_t(k)];
            if (q.x == p.x && q.y == p.y && q.z == p.z)
                break;
        }
        if (k != -1)
        {
            remap[i] = static_cast<uint16_t>(k);
            continue;
        }
        remap[i] = static_cast<uint16_t>(kept);
        positions[kept] = p;
        links[kept] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(kept);
        ++kept;
    }
    NORVA_FREE(kMemNewDelete, table);

    if (kept == n)
        return false;
    positions.resize_uninitialized(kept);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = remap[indices[i]];
    return true;
}
