#pragma once
// World-collision results of the particle collision module, cached per grid
// cell and dominant direction of travel.
#include <cstdint>
#include <unordered_map>

#include "Runtime/core/math/Vector3.h"

class CollisionPlaneCache
{
public:
    struct Entry
    {
        Vector3f a;
        Vector3f b;
        int32_t i;
        int32_t j;
    };

    CollisionPlaneCache();

    // Cell hash of the position (cells are four times taller in y) XOR the
    // direction bucket: 0/1 for +x/-x, 2/3 for +y/-y, 4/5 for +z/-z.
    static uint64_t Key(const Vector3f& position, const Vector3f& direction, float cellSize);

    bool Store(const Vector3f& position, const Vector3f& direction, const Vector3f& a, const Vector3f& b, int32_t i, int32_t j, float cellSize);
    bool Find(const Vector3f& position, const Vector3f& direction, float cellSize, Vector3f& a, Vector3f& b, int32_t& i, int32_t& j) const;

    size_t GetCount() const { return m_Entries.size(); }
    void Clear() { m_Entries.clear(); }

private:
    std::unordered_map<uint64_t, Entry> m_Entries;
};
