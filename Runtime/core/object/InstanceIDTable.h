#pragma once
// The live objects by instance ID: a table of three levels indexed by the
// ID's own bits, so a look-up is three dependent reads on any thread and takes
// no lock (the per-frame paths resolve their references through it). Entries
// change under the object creation lock; a level, once made, stays until the
// object system is cleaned up, so a reader on another thread never meets
// memory being freed.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/object/InstanceID.h"

class Object;

class InstanceIDTable
{
public:
    // The engine's IDs are even (file objects 2, 4, 6, ...; run-time objects
    // -12, -14, ...): turning the ID right by one bit gives consecutive IDs
    // consecutive slots, the file objects' at the start of the table and the
    // run-time objects' just below its middle.
    static uint32_t KeyOf(InstanceID id)
    {
        const uint32_t bits = static_cast<uint32_t>(id);
        return (bits >> 1) | (bits << 31);
    }

    Object* Find(InstanceID id) const
    {
        const uint32_t key = KeyOf(id);
        const Middle* middle = m_Top[key >> kTopShift].load(std::memory_order_acquire);
        if (middle == nullptr)
            return nullptr;
        const Leaf* leaf = middle->leaves[(key >> kLeafBits) & kMiddleMask].load(std::memory_order_acquire);
        if (leaf == nullptr)
            return nullptr;
        return leaf->slots[key & kLeafMask].load(std::memory_order_acquire);
    }

    // Under the creation lock. False when another object holds the ID, or
    // when a level cannot be allocated.
    bool Insert(InstanceID id, Object* object);
    // Under the creation lock: only the object's own entry goes.
    bool Erase(InstanceID id, const Object* object);
    size_t Size() const { return m_Size.load(std::memory_order_relaxed); }
    // Frees every level; no reader may be running.
    void Clear();

private:
    static constexpr uint32_t kLeafBits = 12;
    static constexpr uint32_t kMiddleBits = 12;
    static constexpr uint32_t kTopShift = kLeafBits + kMiddleBits;
    static constexpr uint32_t kLeafMask = (1u << kLeafBits) - 1;
    static constexpr uint32_t kMiddleMask = (1u << kMiddleBits) - 1;

    struct Leaf
    {
        std::atomic<Object*> slots[1u << kLeafBits] = {};
    };
    struct Middle
    {
        std::atomic<Leaf*> leaves[1u << kMiddleBits] = {};
    };

    std::atomic<Middle*> m_Top[1u << (32 - kTopShift)] = {};
    std::atomic<size_t> m_Size{0};
};

// The registered objects of the process.
extern InstanceIDTable g_LiveObjects;
