#pragma once
// Handles of a 24-bit index and an 8-bit generation. A freed index comes back
// with the next generation, so handles to the old use no longer validate.

#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

class GenerationalIndexPool
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;
    static constexpr uint32_t kGenerationShift = 24;

    explicit GenerationalIndexPool(MemoryLabel label = kMemUtility);
    ~GenerationalIndexPool();
    GenerationalIndexPool(const GenerationalIndexPool&) = delete;
    GenerationalIndexPool& operator=(const GenerationalIndexPool&) = delete;

    // 0 when the pool cannot grow (index 0 is never handed out).
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Takes a handle or a bare index. Indices that are not in use are refused with an error.
    void Free(uint32_t handleOrIndex);
    void FreeAll();
    bool IsValid(uint32_t handle) const;

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetGeneration(uint32_t handle) { return handle >> kGenerationShift; }

private:
    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeHead;
};
