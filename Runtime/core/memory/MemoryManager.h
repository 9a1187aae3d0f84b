#pragma once
// The labelled allocation API. Every engine allocation goes through these
// functions with a MemoryLabel, an alignment and its source location; the
// process-wide MemoryManager routes the label to an allocator.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/core/memory/MemoryLabel.h"

enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // The caller accepts failure: null is returned without an out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};

constexpr size_t kDefaultMemoryAlignment = 16;

void* AllocateMemory(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void* ReallocateMemory(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void FreeMemory(void* pointer, MemoryLabel label);
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line);
void DeleteWithLabel(void* pointer, MemoryLabel label) noexcept;
// System allocation of count x size zeroed bytes, outside the labels; null on overflow.
void* CallocMemory(size_t count, size_t size);

class MemoryManager;
MemoryManager& GetMemoryManager();

#define NORVA_MALLOC(label, size) AllocateMemory((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define NORVA_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define NORVA_MALLOC_NULL(label, size) AllocateMemory((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define NORVA_REALLOC(label, ptr, size) ReallocateMemory((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define NORVA_REALLOC_ALIGNED(label, ptr, size, align) ReallocateMemory((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define NORVA_FREE(label, ptr) FreeMemory((ptr), (label))

// Construct and destroy objects under a label. NORVA_NEW(T, label)(args...)
// returns null when the allocation fails; the constructor is not run then.
template<class T>
struct LabelledNew
{
    MemoryLabel label;
    const char* file;
    int line;
    template<class... Args>
    T* operator()(Args&&... args) const
    {
        void* memory = NewWithLabel(sizeof(T), label, alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment, file, line);
        if (memory == nullptr)
            return nullptr;
        try
        {
            return new (memory) T(std::forward<Args>(args)...);
        }
        catch (...)
        {
            DeleteWithLabel(memory, label);
            throw;
        }
    }
};

#define NORVA_NEW(T, label) (LabelledNew<T>{(label), __FILE__, __LINE__})

template<class T>
void DeleteObjectWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    DeleteWithLabel(const_cast<void*>(static_cast<const void*>(object)), label);
}

#define NORVA_DELETE(ptr, label) DeleteObjectWithLabel((ptr), (label))

class BaseAllocator;
class Mutex;

// Process-wide router from labels to allocators. Built in a static arena on
// first use, so allocating never needs an allocation.
class MemoryManager
{
public:
    MemoryManager();

    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void Deallocate(void* pointer, MemoryLabel label);
    void DeallocateUnknown(void* pointer);

    // Per-thread set-up and tear-down of the temporary allocator (blockSize bytes).
    void ThreadInitialize(size_t blockSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);

    BaseAllocator* GetAllocator(MemoryLabel label);
    BaseAllocator* FindAllocatorOwning(const void* pointer);

    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
    bool IsInitialized() const { return m_IsInitialized; }
    bool IsDebugAllocator() const { return m_IsDebugAllocator; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }

    // Tests swap in an allocator for a named label; returns the one it replaces.
    BaseAllocator* SetAllocatorForTesting(MemoryLabel label, BaseAllocator* allocator);

    static constexpr int kMaxAllocators = 16;
    static constexpr int kCustomLabelSlots = 512;

private:
    void InitializeMainThreadAllocators();
    void InitializeDefaultAllocators();
    void InitializeDebugAllocator();
    void RegisterAllocator(BaseAllocator* allocator);
    void RouteAllLabelsTo(BaseAllocator* allocator);
    void* ReallocateAcross(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);

    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_NumAllocators;

    bool m_MainThreadAllocatorsInitialized;
    bool m_IsInitialized;
    bool m_IsDebugAllocator;

    // Serves TempAlloc from the calling thread's stack; null before start-up.
    BaseAllocator* m_ThreadTempAllocator;
    BaseAllocator* m_FallbackAllocator;

    // Each slot holds the next free slot index (<= kCustomLabelSlots) or an allocator pointer.
    uintptr_t m_CustomAllocators[kCustomLabelSlots];
    Mutex* m_CustomAllocatorMutex;

    BaseAllocator* m_LabelAllocators[kMemLabelCount];
};

// Logs the out-of-memory report for a failed request, with an overview of every allocator.
void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);
