#pragma once
// Page-guarded heap for hunting memory errors ("debugallocator" switch). Each
// block gets a mapping of its own that ends right at a guard page, and
// addresses are never handed out twice, so overruns and stale pointers fault
// where they happen.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    enum GuardMode
    {
        kGuardNone = 0,       // the last page stays writable
        kGuardWrite = 1,      // reading past the end works, writing faults
        kGuardReadWrite = 2,  // any access past the end faults
    };

    explicit DebugAllocator(const char* name, int guardMode = kGuardReadWrite);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    bool Contains(const void* pointer) const override;
    size_t GetPtrSize(const void* pointer) const override;

    int GetGuardMode() const { return m_GuardMode; }
    void SetGuardMode(int mode) { m_GuardMode = mode; }

    // '0' and '1' select those modes; anything else, or no value, the strictest.
    static int GuardModeFromSwitchValue(const char* value);

private:
    struct Header
    {
        uint64_t size;
        uint16_t offsetToUser;
        uint16_t slack;
        uint32_t marker;
    };

    bool IsLiveUserPointer(const void* pointer) const;

    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode;
    mutable Mutex m_Mutex;
    uintptr_t m_FirstAddress;
    std::atomic<uintptr_t> m_NextAddress;
};
